// The rows a check walks are the rows the compiler takes: enabled by the
// same comparison, and in a file every row of it, blank keys included.
#include <gtest/gtest.h>

#include "core/text_table.h"
#include "editors/config_check.h"
#include "editors/knx_access.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::TempDir;
using test::write_text;

std::string row(const std::string& enable, const std::string& source, const std::string& length,
                const std::string& format = "None") {
    return "<row Enable=\"" + enable + "\" Source_Address=\"" + source +
           "\" Destination_Address=\"1/1/1\" APCI=\"Write\" Priority=\"Low\" Format=\"" + format +
           "\" Extended=\"N\" ReTest=\"N\" On_Change=\"N\" Poll_Time=\"\" Position=\"0\" "
           "Bit_Mode=\"No\" Length=\"" +
           length + "\" Mnemonic=\"\"/>";
}

std::string table(const std::string& rows) {
    return "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" + rows + "</KNX_in_Write></BACnet_to_KNX>";
}

TEST(RowSelection, EnabledMeansTrimmedUpperCaseY) {
    struct Case {
        const char* text;
        bool enabled;
    } cases[] = {{"Y", true}, {" y ", true},  {"y", true},   {"N", false},
                 {"", false}, {"YES", false}, {"\tY", true}, {"Y.", false}};
    for (const Case& c : cases) EXPECT_EQ(row_enabled(c.text), c.enabled) << c.text;
}

TEST(RowSelection, TheFolderCheckCoversEveryRowTheCompilerTakes) {
    const TextTable texts;
    struct Case {
        const char* name;
        std::string rows;
        std::string finding;  // empty: the folder passes
    } cases[] = {
        {"valid rows", row("Y", "1.1.1", "2") + row("N", "junk", "300"), ""},
        {"lower-case y is checked", row("y", "1.1.1", "2") + row(" y ", "1.1.2", "300"),
         "Error row 2!! [KNX in Write] Length must be between 1 and 14"},
        {"rows after a blank key are checked",
         row("Y", "1.1.1", "2") + row("N", " ", "1") + row("Y", "1.1.3", "300"),
         "Error row 3!! [KNX in Write] Length must be between 1 and 14"},
        {"an enabled blank key is itself refused", row("Y", "1.1.1", "2") + row("Y", "", "1"),
         "Error row 2!! Source Add is required: the cell is empty"},
        {"an unknown conversion is refused", row("Y", "1.1.1", "2", "Swap64"),
         "Error row 1!! [KNX in Write] Format is not correct"},
        {"conversions are compared as the compiler does", row("Y", "1.1.1", "2", "swap all"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / "KNX_SetAccess.xml", table(c.rows));
        const auto findings = check_configuration(13, dir.path());
        if (c.finding.empty()) {
            EXPECT_TRUE(findings.empty()) << findings.front().render(texts);
        } else {
            ASSERT_EQ(findings.size(), 1u);
            EXPECT_EQ(findings[0].file, "KNX_SetAccess.xml");
            EXPECT_NE(findings[0].render(texts).find(c.finding), std::string::npos)
                << findings[0].render(texts);
        }
    }
}

TEST(RowSelection, TheWindowChecksTheRowsASaveKeeps) {
    TempDir dir;
    write_text(dir / "KNX_SetAccess.xml",
               table(row("Y", "1.1.1", "2") + row("N", "", "1") + row("Y", "1.1.3", "300")));
    KnxAccessTable t(13, knx_sizes(13, {}));
    t.load(dir / "KNX_SetAccess.xml");
    EXPECT_EQ(t.rows_in_file, 3);
    EXPECT_FALSE(t.check('.')) << "row 3 lies past the end of the table and is not saved";
    EXPECT_TRUE(t.check('.', CheckScope::File));
}

TEST(RowSelection, EnabledRowsBeyondTheTableFailTheFolderCheck) {
    const TextTable texts;
    std::string rows;
    for (int i = 0; i < 1024; ++i) rows += row("Y", "1.1.1", "1");
    TempDir dir;
    write_text(dir / "KNX_SetAccess.xml", table(rows + row("N", "1.1.1", "300")));
    EXPECT_TRUE(check_configuration(13, dir.path()).empty()) << "a disabled row is never read";
    write_text(dir / "KNX_SetAccess.xml",
               table(rows + row("N", "1.1.1", "1") + row("y", "1.1.1", "300")));
    const auto findings = check_configuration(13, dir.path());
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].render(texts),
              "row 1026 is enabled but lies beyond the table's 1024 rows, where no check "
              "reaches it");
}

}  // namespace
}  // namespace vireon
