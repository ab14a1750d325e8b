// vireon-cli table: the names of a product's tables, CSV export, and an
// import that writes only a table passing the window's check.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::run_cli;
using test::shell_quoted;
using test::TempDir;
using test::write_text;

TEST(TableCli, ListExportAndImport) {
    const auto list = run_cli("table list --variant 13");
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_NE(list.out.find("knx\n"), std::string::npos) << list.out;
    EXPECT_EQ(run_cli("table list --variant 7").out.find("dnet-network\n") == std::string::npos,
              false);

    TempDir dir;
    const auto conf = shell_quoted(dir.path());
    const auto csv = dir / "knx.csv";
    const auto xml = dir / "KNX_SetAccess.xml";
    // An empty table exports its header line.
    const auto exported =
        run_cli("table export --variant 13 --conf " + conf + " knx " + shell_quoted(csv));
    ASSERT_EQ(exported.exit_code, 0) << exported.out;
    const std::string header = read_text(csv);
    EXPECT_NE(header.find("Source Add"), std::string::npos) << header;
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 1);

    struct Case {
        std::string file;
        int exit_code;
        std::string says;
    };
    const std::vector<Case> cases{
        // Refused before anything is checked, with the line.
        {header + "1,2\n", 1, "Line 2: the number of fields differs"},
        {"Colour\nred\n", 1, "Line 1: unknown column \"Colour\""},
        {"", 1, "no header line"},
        // Read, then failing the table's check: nothing written.
        {"Source Add,Enable\nnot an address,Y\n", 1, "Nothing was written."},
        // The empty table passes and is written.
        {header, 0, "0 rows imported into knx"},
    };
    for (const Case& c : cases) {
        write_text(csv, c.file);
        const bool existed = std::filesystem::exists(xml);
        const auto run =
            run_cli("table import --variant 13 --conf " + conf + " knx " + shell_quoted(csv));
        EXPECT_EQ(run.exit_code, c.exit_code) << c.file << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        if (c.exit_code != 0) EXPECT_EQ(std::filesystem::exists(xml), existed) << c.file;
    }
    EXPECT_TRUE(std::filesystem::exists(xml));
    EXPECT_EQ(run_cli("table export --variant 13 --conf " + conf + " nothing x.csv").exit_code, 2);
}

// A table file that does not load is reported on one line as the check
// reports it (file, LOAD ERROR and the row), and nothing is written.
TEST(TableCli, LoadErrorsStartLikeTheCheck) {
    struct Case {
        const char* what;
        std::string knx;
        std::string line;  // the start of the only line printed
    } cases[] = {
        {"not well-formed", "<BACnet_to_KNX><KNX_in_Write>\n<row",
         "KNX_SetAccess.xml: LOAD ERROR row 0: \"KNX_SetAccess.xml\" is not well-formed XML"},
        {"row 1 without Length",
         "<BACnet_to_KNX><KNX_in_Write><row Source_Address=\"1.1.1\" "
         "Destination_Address=\"1/1/1\" APCI=\"Read\" Extended=\"N\" ReTest=\"N\" "
         "On_Change=\"N\" Poll_Time=\"\" Position=\"0\" Bit_Mode=\"No\" Mnemonic=\"\"/>"
         "</KNX_in_Write></BACnet_to_KNX>",
         "KNX_SetAccess.xml: LOAD ERROR row 1: Error loading \"KNX_SetAccess.xml\": row 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_text(dir / "KNX_SetAccess.xml", c.knx);
        for (const char* action : {"export", "import"}) {
            write_text(dir / "knx.csv", "Source Add\n");
            const auto run =
                run_cli(std::string("table ") + action + " --variant 13 --conf " +
                        shell_quoted(dir.path()) + " knx " + shell_quoted(dir / "knx.csv"));
            EXPECT_EQ(run.exit_code, 1) << run.out;
            EXPECT_EQ(run.out.substr(0, c.line.size()), c.line) << run.out;
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
            EXPECT_EQ(read_text(dir / "KNX_SetAccess.xml"), c.knx);
        }
    }
}

}  // namespace
}  // namespace vireon
