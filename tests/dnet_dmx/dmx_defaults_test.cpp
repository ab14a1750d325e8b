// The DMX default values: the channel count, the file, the check, and the
// compile carrying exactly what the window shows.
#include "editors/dmx_defaults.h"

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "core/text_table.h"
#include "editors/config_check.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

std::string rows_file(int n, const std::string& value = "") {
    std::string xml = "<DMX_Default_Values>";
    for (int i = 0; i < n; ++i) {
        xml += "<Row Default_Value=\"" + (value.empty() ? std::to_string(i % 256) : value) +
               "\" Mnemonic=\"c" + std::to_string(i + 1) + "\"/>";
    }
    return xml + "</DMX_Default_Values>";
}

TEST(DmxDefaults, ChannelCountComesFromTheParameters) {
    struct Case {
        const char* pargen;  // nullptr: no file
        int channels;
    } cases[] = {
        {nullptr, 512},
        {"<Par_Gen/>", 512},
        {"<Par_Gen><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>", 24},
        {"<Par_Gen><DMX_Num_Channels>0x20</DMX_Num_Channels></Par_Gen>", 32},
        {"<Par_Gen><DMX_Num_Channels>abc</DMX_Num_Channels></Par_Gen>", 512},
        {"<Par_Gen><DMX_Num_Channels>1439</DMX_Num_Channels></Par_Gen>", 1439},
        // No count that cannot be an exchange memory.
        {"<Par_Gen><DMX_Num_Channels>0</DMX_Num_Channels></Par_Gen>", 512},
        {"<Par_Gen><DMX_Num_Channels>2000000000</DMX_Num_Channels></Par_Gen>", 512},
        {"<Par_Gen><DMX_Num_Channels>24</Par_Gen>", 512},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.pargen) write_text(dir / "ParGen.xml", c.pargen);
        EXPECT_EQ(dmx_channel_count(dir / "ParGen.xml"), c.channels) << (c.pargen ? c.pargen : "");
    }
}

TEST(DmxDefaults, LoadTakesTheFirstChannelsAndSaveWritesEveryChannel) {
    TempDir dir;
    write_text(dir / "d.xml", rows_file(512));
    DmxDefaults d(24);
    const TableLoad loaded = d.load(dir / "d.xml");
    EXPECT_EQ(loaded.rows_loaded, 24);
    EXPECT_EQ(d.grid.cell(24, 1), "23");
    EXPECT_EQ(d.grid.cell(24, 2), "c24");
    EXPECT_EQ(dmx_load_message(loaded, 24)->render(TextTable()),
              "\"DMX_Default_Values.xml\" holds 512 channels and the configuration has 24: "
              "channels 25 to 512 are not shown, and OK keeps only the first 24.");
    ASSERT_TRUE(d.save(dir / "d.xml"));
    const std::string saved = read_text(dir / "d.xml");
    EXPECT_EQ(
        saved.rfind("<DMX_Default_Values>\n  <Row Default_Value=\"0\" Mnemonic=\"c1\" />\n", 0),
        0u);
    EXPECT_NE(saved.find("<Row Default_Value=\"23\" Mnemonic=\"c24\" />\n</DMX_Default_Values>\n"
                         "<!--SW_VERSION = 1.104-->\n"),
              std::string::npos);
    EXPECT_EQ(DmxDefaults(512).load(dir / "d.xml").rows_loaded, 24);

    // Fewer rows than channels, missing attributes, a value left empty: every
    // channel is still a row of the file.
    write_text(dir / "d.xml",
               "<DMX_Default_Values><Row Mnemonic=\"m\"/><Row Default_Value=\"7\"/>"
               "</DMX_Default_Values>");
    DmxDefaults few(24);
    EXPECT_FALSE(dmx_load_message(few.load(dir / "d.xml"), 24));
    EXPECT_EQ(few.grid.cell(1, 1), "0");
    EXPECT_EQ(few.grid.cell(1, 2), "m");
    EXPECT_EQ(few.grid.cell(2, 1), "7");
    EXPECT_EQ(few.grid.cell(2, 2), "");
    EXPECT_EQ(few.grid.cell(24, 1), "0");
    few.grid.set(2, 1, "");
    EXPECT_EQ(few.check()->render(TextTable()),
              "Error row 2!! Default Value is required: the cell is empty");
    few.grid.set(2, 1, "9");
    ASSERT_TRUE(few.save(dir / "d.xml"));
    EXPECT_EQ(DmxDefaults(512).load(dir / "d.xml").rows_loaded, 24);
}

TEST(DmxDefaults, CheckWantsEveryValueFrom0To255) {
    struct Case {
        const char* value;
        bool ok;
    } cases[] = {{"0", true},   {"255", true}, {"0xFF", true}, {" 12", true}, {"256", false},
                 {"-1", false}, {"", false},   {"1.5", false}, {"12 ", false}};
    for (const Case& c : cases) {
        DmxDefaults d(24);
        d.grid.set(3, 1, c.value);
        const auto fault = d.check();
        EXPECT_EQ(!fault, c.ok) << c.value;
        if (fault) {
            EXPECT_EQ(fault->render(TextTable()),
                      *c.value ? "Error row 3!! Default Value must be between 0 and 255"
                               : "Error row 3!! Default Value is required: the cell is empty");
        }
    }
}

TEST(DmxDefaults, CompileCarriesTheValuesTheWindowSaved) {
    TempDir dir;
    write_text(dir / "ParGen.xml", "<Par_Gen><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>");
    DmxDefaults d(dmx_channel_count(dir / "ParGen.xml"));
    for (int r = 1; r <= 24; ++r) d.grid.set(r, 1, std::to_string(r * 10));
    d.grid.set(5, 1, "0x7F");
    ASSERT_FALSE(d.check());
    ASSERT_TRUE(d.save(dir / "DMX_Default_Values.xml"));
    EXPECT_TRUE(check_configuration(11, dir.path()).empty());
    for (int code : {11, 1011}) {
        const CompileResult r = Compile_Configuration(code, dir.path());
        ASSERT_TRUE(r.ok()) << r.error;
        const auto& b = r.banks.at(0).bytes;
        ASSERT_EQ(b.size(), 27136u);
        for (int ch = 1; ch <= 24; ++ch)
            EXPECT_EQ(b[26624 + ch - 1], dmx_image_value(d.grid.cell(ch, 1))) << ch;
        EXPECT_EQ(b[26624 + 4], 0x7F);
        EXPECT_EQ(b[26624 + 24], 0);
        EXPECT_EQ(b[26624 + 511], 0);
    }

    // A comment before the root is passed over by both alike.
    write_text(dir / "DMX_Default_Values.xml", "<!-- x --><DMX_Default_Values/>");
    EXPECT_TRUE(Compile_Configuration(11, dir.path()).ok());
    EXPECT_TRUE(check_configuration(11, dir.path()).empty());
    // A file that is no XML is refused by both alike.
    write_text(dir / "DMX_Default_Values.xml", "<DMX_Default_Values>");
    EXPECT_FALSE(Compile_Configuration(11, dir.path()).ok());
    ASSERT_EQ(check_configuration(11, dir.path()).size(), 1u);
}

}  // namespace
}  // namespace vireon
