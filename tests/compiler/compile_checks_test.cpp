// Nothing is compiled that the checks refuse, and a hand-edited file that
// the checks accept compiles to what it says.
#include <gtest/gtest.h>

#include "compiler/bank_files.h"
#include "compiler/compile.h"
#include "compiler_test_util.h"
#include "core/text_table.h"

namespace vireon {
namespace {

using test::le16;
using test::le32;
using test::Row;

TEST(CompileChecks, ValuesTheChecksRefuseStopTheCompileWithTheirMessages) {
    struct Case {
        const char* name;
        std::string pargen;  // body of Par_Gen; empty: no file
        std::vector<Row> rows;
        std::string message;
    } cases[] = {
        {"IP octet 300",
         "<EtherNetIP_IP1>300</EtherNetIP_IP1>",
         {},
         "ParGen.xml: Error EtherNet/IP!! IP Address 1 must be between 0 and 255"},
        {"negative byte count",
         "<EtherNetIP_NB_IN>-5</EtherNetIP_NB_IN>",
         {},
         "ParGen.xml: Error EtherNet/IP!! Number Byte Input must be between 0 and 496"},
        {"Length 300",
         "",
         {{{"Length", "300"}}},
         "KNX_SetAccess.xml: Error row 1!! [KNX in Write] Length must be between 1 and 14"},
        {"Position 5000",
         "",
         {{{"APCI", "7"}, {"Position", "5000"}}},
         "KNX_SetAccess.xml: Error row 1!! [KNX in Write] Position must be between 0 and 1438"},
        {"NaN factor",
         "",
         {{{"MultiplicationFactor", "NaN"}}},
         "KNX_SetAccess.xml: Error row 1!! [KNX in Write] Mul. Factor must be a valid Float"},
        {"unknown Format",
         "",
         {{{"Format", "Swap 16"}}},
         "KNX_SetAccess.xml: Error row 1!! [KNX in Write] Format is not correct"},
        {"lower-case y",
         "",
         {{}, {{"Enable", " y "}, {"Length", "0"}}},
         "KNX_SetAccess.xml: Error row 2!! [KNX in Write] Length must be between 1 and 14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        if (!c.pargen.empty())
            test::write_text(dir / "ParGen.xml", "<Par_Gen>" + c.pargen + "</Par_Gen>");
        if (!c.rows.empty()) test::write_text(dir / "KNX_SetAccess.xml", test::knx_file(c.rows));
        const CompileResult r = Compile_Configuration(13, dir.path());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.banks.empty());
        ASSERT_EQ(r.findings.size(), 1u);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_EQ(r.message(TextTable()), r.error);
    }
}

TEST(CompileChecks, AFolderInPlaceOfParGenStopsTheCompile) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "ParGen.xml");
    const CompileResult r = Compile_Configuration(13, dir.path());
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("ParGen.xml: LOAD ERROR row 0: \"ParGen.xml\" cannot be read: it is a folder"),
              std::string::npos)
        << r.error;
}

TEST(CompileChecks, ALeadingCommentKeepsTheConfiguredValues) {
    test::TempDir dir;
    test::write_text(dir / "ParGen.xml",
                     "<!-- edited by hand --><Par_Gen><EtherNetIP_IP1>10</EtherNetIP_IP1>"
                     "<EtherNetIP_IP4>7</EtherNetIP_IP4></Par_Gen>");
    test::write_text(dir / "KNX_SetAccess.xml",
                     "<?editor x?><!--c-->" + test::knx_file({{{"Position", "9"}}}));
    const CompileResult r = Compile_Configuration(13, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& b = r.banks[0].bytes;
    EXPECT_EQ(std::vector<int>(b.begin() + 24576 + 40, b.begin() + 24576 + 44),
              (std::vector<int>{10, 168, 0, 7}));
    EXPECT_EQ(le32(b, 24576 + 456), 1u);
    EXPECT_EQ(le16(b, 18), 9u);
}

TEST(CompileChecks, NoBankFileIsWrittenForAFolderThatFails) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    test::write_text(dir / "bin" / "bank.bin", "old");
    test::write_text(dir / "KNX_SetAccess.xml", test::knx_file({{{"Length", "300"}}}));
    const CompileResult r = Compile_Configuration(13, dir.path());
    ASSERT_FALSE(r.ok());
    // The callers write only what a compile gave them.
    EXPECT_TRUE(Write_Bank_Files(r.banks, dir / "bin").ok());
    EXPECT_EQ(test::read_text(dir / "bin" / "bank.bin"), "old");
}

}  // namespace
}  // namespace vireon
