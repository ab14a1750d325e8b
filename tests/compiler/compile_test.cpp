#include "compiler/compile.h"

#include <gtest/gtest.h>

#include "compiler/bank_files.h"
#include "compiler_test_util.h"

namespace vireon {
namespace {

TEST(Compile, ImageSizesPerVariant) {
    const std::pair<int, std::size_t> sizes[] = {
        {1, 59392},  {1001, 59392}, {3, 59392},    {1003, 59392}, {2, 26624},
        {4, 26624},  {11, 27136},   {1011, 27136}, {12, 26624},   {1012, 26624},
        {13, 26624}, {14, 2048},    {1014, 2048},  {15, 26624},   {9, 59392},
        {5, 59392},  {6, 83968}};
    for (auto [variant, size] : sizes) {
        test::TempDir dir;
        const CompileResult r = Compile_Configuration(variant, dir.path());
        ASSERT_TRUE(r.ok()) << variant << ": " << r.error;
        ASSERT_EQ(r.banks.size(), 1u);
        EXPECT_EQ(r.banks[0].file, "bank.bin");
        EXPECT_EQ(r.banks[0].bytes.size(), size) << variant;
    }
    for (int variant : {7, 8}) {
        test::TempDir dir;
        const CompileResult r = Compile_Configuration(variant, dir.path());
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.banks.empty());
    }
    {
        test::TempDir dir;
        const CompileResult r = Compile_Configuration(25, dir.path());
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.banks.size(), 2u);
        EXPECT_EQ(r.banks[0].file, "bank1.bin");
        EXPECT_EQ(r.banks[0].bytes.size(), 2048u);
        EXPECT_EQ(r.banks[1].file, "bank2.bin");
        EXPECT_EQ(r.banks[1].bytes.size(), 57344u);
    }
    for (int variant : {0, 16, 999}) {
        test::TempDir dir;
        EXPECT_FALSE(Compile_Configuration(variant, dir.path()).ok()) << variant;
    }
}

TEST(Compile, DmxDefaultsFollowTheBlock) {
    // Values above 255 fail the check; the compiler on its own keeps their low byte.
    test::TempDir dir;
    std::string xml = "<DMX>";
    for (int i = 0; i < 600; ++i) xml += "<row Default_Value=\"" + std::to_string(i) + "\"/>";
    test::write_text(dir / "DMX_Default_Values.xml", xml + "</DMX>");
    const CompileResult r = Compile_Images(11, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& b = r.banks[0].bytes;
    ASSERT_EQ(b.size(), 27136u);
    EXPECT_EQ(b[26624], 0);
    EXPECT_EQ(b[26624 + 5], 5);
    EXPECT_EQ(b[26624 + 300], 300 % 256);
    EXPECT_EQ(b[26624 + 511], 511 % 256);

    test::write_text(dir / "DMX_Default_Values.xml", "<DMX><row Default_Value=\"7\"/><row/></DMX>");
    const CompileResult few = Compile_Images(1011, dir.path());
    EXPECT_EQ(few.banks[0].bytes[26624], 7);
    EXPECT_EQ(few.banks[0].bytes[26625], 0);
    EXPECT_EQ(few.banks[0].bytes[26626], 0);
}

TEST(Compile, FaultsStopTheCompileWithAClearMessage) {
    test::TempDir dir;
    test::write_text(dir / "ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.1.1</Par_Gen>");
    CompileResult r = Compile_Configuration(13, dir.path());
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("ParGen.xml"), std::string::npos) << r.error;

    test::write_text(dir / "ParGen.xml", test::pargen({}));
    test::write_text(dir / "KNX_SetAccess.xml", "<BACnet_to_KNX>");
    r = Compile_Configuration(13, dir.path());
    EXPECT_NE(r.error.find("KNX_SetAccess.xml"), std::string::npos) << r.error;

    std::filesystem::remove(dir / "KNX_SetAccess.xml");
    test::write_text(dir / "ParGen.xml",
                     test::pargen({{"PROFINET_NAME_STA", "a-name-of-17-char"}}));
    r = Compile_Configuration(12, dir.path());
    EXPECT_NE(r.error.find("PROFINET_NAME_STA"), std::string::npos) << r.error;
    test::write_text(dir / "ParGen.xml", test::pargen({{"PROFINET_NAME_STA", "name-of-16-chars"}}));
    r = Compile_Configuration(12, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(
        std::string(r.banks[0].bytes.begin() + 24576 + 80, r.banks[0].bytes.begin() + 24576 + 96),
        "name-of-16-chars");
    EXPECT_EQ(r.banks[0].bytes[24576 + 96], 0);
}

TEST(Compile, DocumentsThatAreNotWellFormedStopTheCompile) {
    const std::string row = "<row Enable=\"Y\" Source_Address=\"1.1.1\" Position=\"1\"";
    auto knx = [&](const std::string& more) {
        return "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" + row + more +
               "/></KNX_in_Write></BACnet_to_KNX>";
    };
    struct Case {
        const char* file;
        std::string content;
    } cases[] = {
        {"ParGen.xml", "<Par_Gen/><Par_Gen><KNX_ID_DEV>1.1.1</KNX_ID_DEV></Par_Gen>"},
        {"ParGen.xml", "x<Par_Gen/>"},
        {"ParGen.xml", "<Par_Gen/>x"},
        {"ParGen.xml", "<![CDATA[x]]><Par_Gen/>"},
        {"ParGen.xml", "<Par_Gen/><!DOCTYPE Par_Gen>"},
        {"ParGen.xml", "<Par_Gen/><?xml version=\"1.0\"?>"},
        {"ParGen.xml", " <?xml version=\"1.0\"?><Par_Gen/>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>A & B</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>&nbsp;</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>&#0;</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>&#xZ;</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>a]]>b</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>a\x01</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>caf\xE9</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><PROFINET_NAME_STA>\xC3\xA</PROFINET_NAME_STA></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><!-- a -- b --></Par_Gen>"},
        {"ParGen.xml", "<Par_Gen><?XML x?></Par_Gen>"},
        {"KNX_SetAccess.xml", knx(" Length=\"2\" Length=\"3\"")},
        {"KNX_SetAccess.xml", knx(" Mnemonic=\"a<b\"")},
        {"KNX_SetAccess.xml", knx(" Mnemonic=\"Light & Blind\"")},
        {"KNX_SetAccess.xml", knx(" Mnemonic=\"&foo;\"")},
        {"DMX_Default_Values.xml", "<DMX_Default_Values/><DMX_Default_Values/>"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::write_text(dir / c.file, c.content);
        const CompileResult r = Compile_Configuration(11, dir.path());
        EXPECT_FALSE(r.ok()) << c.content;
        EXPECT_TRUE(r.banks.empty()) << c.content;
        EXPECT_NE(r.error.find(c.file), std::string::npos) << r.error;
    }

    // Documents that other XML readers accept compile as before.
    const std::string utf16_bom_name = std::string("\xFF\xFE<\0P\0a\0r\0_\0G\0e\0n\0/\0>\0", 22);
    const std::string accepted[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Par_Gen/>\n<!--SW_VERSION = 1.004-->\n",
        "\xEF\xBB\xBF<Par_Gen/>",
        "<?xml-stylesheet href=\"a.xsl\"?><Par_Gen/>",
        "<Par_Gen>\r\n<PROFINET_NAME_STA>&lt;&#65;&#x42;&apos;&quot;&gt;&amp;</PROFINET_NAME_STA>"
        "</Par_Gen>\r\n",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Par_Gen><PROFINET_NAME_STA>caf\xE9"
        "</PROFINET_NAME_STA></Par_Gen>",
        utf16_bom_name,
    };
    for (const std::string& content : accepted) {
        test::TempDir dir;
        test::write_text(dir / "ParGen.xml", content);
        const CompileResult r = Compile_Configuration(12, dir.path());
        EXPECT_TRUE(r.ok()) << content << ": " << r.error;
    }
}

TEST(BankFiles, ReplaceOlderFilesWhole) {
    test::TempDir dir;
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    test::write_text(bin / "bank.bin", std::string(100000, 'x'));
    const CompileResult r = Compile_Configuration(14, dir.path());
    const BankWriteResult w = Write_Bank_Files(r.banks, bin);
    ASSERT_TRUE(w.ok()) << w.error;
    EXPECT_EQ(std::filesystem::file_size(bin / "bank.bin"), 2048u);
    const std::string written = test::read_text(bin / "bank.bin");
    EXPECT_TRUE(std::equal(written.begin(), written.end(), r.banks[0].bytes.begin(),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(bin)) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(BankFiles, MissingFolderIsCreatedAndBlockedFolderReported) {
    test::TempDir dir;
    const CompileResult r = Compile_Configuration(13, dir.path());
    EXPECT_TRUE(Write_Bank_Files(r.banks, dir / "bin").ok());
    EXPECT_EQ(std::filesystem::file_size(dir / "bin" / "bank.bin"), 26624u);

    test::TempDir blocked;
    test::write_text(blocked / "bin", "a file where the folder should be");
    const BankWriteResult w = Write_Bank_Files(r.banks, blocked / "bin");
    EXPECT_FALSE(w.ok());
    EXPECT_NE(w.error.find("bin"), std::string::npos);
    EXPECT_TRUE(Write_Bank_Files({}, blocked / "nothing").ok()) << "7 and 8 write nothing";
}

}  // namespace
}  // namespace vireon
