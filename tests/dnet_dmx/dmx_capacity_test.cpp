// DMX_Default_Values.xml holds at most the 512 channels the image takes:
// more rows are refused as every table refuses rows past its capacity.

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "core/text_table.h"
#include "editors/config_check.h"
#include "editors/dmx_defaults.h"
#include "temp_dir.h"

namespace vireon {
namespace {

std::string dmx_rows(int n, int odd_row = 0, const std::string& odd_value = "") {
    std::string xml = "<DMX_Default_Values>";
    for (int i = 1; i <= n; ++i) {
        xml += "<Row Default_Value=\"" + (i == odd_row ? odd_value : std::to_string(i % 256)) +
               "\" Mnemonic=\"\"/>";
    }
    return xml + "</DMX_Default_Values>";
}

TEST(DmxCapacity, RowsPastTheImageAreRefused) {
    struct Case {
        const char* channels;  // DMX_Num_Channels
        std::string file;
        std::string finding;  // empty: passes
    };
    const Case cases[] = {
        {"512", dmx_rows(70001),
         "\"DMX_Default_Values.xml\" holds more rows than the table's 512: 69489 rows were not "
         "loaded."},
        {"24", dmx_rows(513), "holds more rows than the table's 512: 1 row was not loaded."},
        {"512", dmx_rows(512), ""},
        // The window shows 24 channels and keeps them on OK; the rows after
        // them are not refused.
        {"24", dmx_rows(512, 100, "999"), ""},
        {"24", dmx_rows(30, 3, "-1"), "Error row 3!! Default Value must be between 0 and 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channels) + " channels, " + c.finding);
        test::TempDir dir;
        test::write_text(dir / "ParGen.xml", std::string("<Par_Gen><DMX_Num_Channels>") +
                                                 c.channels + "</DMX_Num_Channels></Par_Gen>");
        test::write_text(dir / dmx::File, c.file);
        std::string found;
        for (const FileFinding& f : check_configuration(11, dir.path()))
            found += f.render(TextTable());
        if (c.finding.empty()) {
            EXPECT_EQ(found, "");
        } else {
            EXPECT_NE(found.find(c.finding), std::string::npos) << found;
            EXPECT_FALSE(Compile_Configuration(11, dir.path()).ok());
        }
    }
}

}  // namespace
}  // namespace vireon
