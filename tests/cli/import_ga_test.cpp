// vireon-cli import-ga: appends the rows of a group-address export to
// KNX_SetAccess.xml, keeps what was there, and reports what needs the user.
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

const std::string kExport =
    "\"Main\";\"Middle\";\"Sub\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";"
    "\"DatapointType\";\"Security\"\n"
    "\"Lighting\";;;\"1/-/-\";;;\"\";\"\";\"Auto\"\n"
    ";\"Hall\";;\"1/0/-\";;;\"\";\"\";\"Auto\"\n"
    ";;\"Hall light\";\"1/0/1\";;;\"\";\"DPST-1-1\";\"Auto\"\n"
    ";;\"Hall level\";\"1/0/2\";;;\"\";\"DPST-5-1\";\"Auto\"\n"
    "\"Heating\";;;\"2/-/-\";;;\"\";\"\";\"Auto\"\n"
    ";\"Rooms\";;\"2/0/-\";;;\"\";\"\";\"Auto\"\n"
    ";;\"Room temperature\";\"2/0/1\";;;\"\";\"DPST-9-1\";\"Auto\"\n";

const std::string kExisting =
    "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
    "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"5/0/1\" APCI=\"Write\" "
    "Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" "
    "On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"\" Position=\"0\" "
    "Bit_Mode=\"No\" Length=\"4\" TimeOut=\"0\" Mnemonic=\"kept\"/>"
    "</KNX_in_Write></BACnet_to_KNX>";

struct Folder {
    TempDir dir;
    std::filesystem::path knx() const { return dir / "KNX_SetAccess.xml"; }
    std::string import(const std::string& options, int expected_exit) {
        write_text(dir / "ga.csv", kExport);
        const auto run = run_cli("import-ga --conf " + shell_quoted(dir.path()) + " " +
                                 shell_quoted(dir / "ga.csv") + " " + options);
        EXPECT_EQ(run.exit_code, expected_exit) << run.out;
        return run.out;
    }
};

TEST(CliImportGa, AppendsAfterTheExistingRowsAndChecks) {
    Folder f;
    write_text(f.knx(), kExisting);
    const std::string out = f.import("--start-position 2", 0);
    EXPECT_NE(out.find("Group addresses imported: 3 (KNX_SetAccess.xml rows 2 to 4)"),
              std::string::npos)
        << out;
    const std::string xml = read_text(f.knx());
    EXPECT_NE(xml.find("Mnemonic=\"kept\""), std::string::npos);
    // Bytes 0..3 belong to the row that was there: the bit goes to byte 4.
    EXPECT_NE(xml.find("Destination_Address=\"1/0/1\" APCI=\"Write\""), std::string::npos);
    EXPECT_NE(xml.find("Position=\"4\" Bit_Mode=\"0\" Length=\"1\" TimeOut=\"0\" "
                       "Mnemonic=\"Hall light\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("Position=\"6\" Bit_Mode=\"No\" Length=\"2\""), std::string::npos) << xml;

    // The same export again adds nothing and says why.
    const std::string again = f.import("", 0);
    EXPECT_NE(again.find("1/0/1 \"Hall light\": already in the table in row 2"), std::string::npos)
        << again;
    EXPECT_NE(again.find("Group addresses imported: 0"), std::string::npos);
}

TEST(CliImportGa, AfterTheLastRowContinuesBehindItsValue) {
    Folder f;
    write_text(f.knx(), kExisting);  // bytes 0..3
    const std::string out = f.import("--after-last-row --range 1/0", 0);
    const std::string xml = read_text(f.knx());
    EXPECT_NE(xml.find("Position=\"4\" Bit_Mode=\"0\" Length=\"1\" TimeOut=\"0\" "
                       "Mnemonic=\"Hall light\""),
              std::string::npos)
        << out << xml;
    Folder g;
    write_text(g.knx(), kExisting);
    g.import("--after-last-row --start-position 3", 2);
    EXPECT_EQ(read_text(g.knx()), kExisting);
}

TEST(CliImportGa, RangeAndDirectionChooseTheRows) {
    Folder f;
    f.import("--range 2/0 --direction read", 0);
    const std::string xml = read_text(f.knx());
    EXPECT_NE(xml.find("Destination_Address=\"2/0/1\" APCI=\"Read\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("1/0/1"), std::string::npos);
}

TEST(CliImportGa, LeavesTheTableAloneWhenSomethingIsWrong) {
    struct Case {
        const char* what;
        std::string knx;  // KNX_SetAccess.xml before, empty: none
        std::string options;
        int exit;
    };
    const std::string no_length =
        "<BACnet_to_KNX><KNX_in_Write><row Source_Address=\"1.1.1\" Destination_Address=\"1/1/1\" "
        "APCI=\"Read\" Extended=\"N\" ReTest=\"N\" On_Change=\"N\" Poll_Time=\"\" Position=\"0\" "
        "Bit_Mode=\"No\" Mnemonic=\"\"/></KNX_in_Write></BACnet_to_KNX>";
    std::string gap = kExisting;
    gap.replace(gap.find("<row"), 0,
                "<row Source_Address=\"\" Destination_Address=\"\" APCI=\"\" Extended=\"N\" "
                "ReTest=\"N\" On_Change=\"N\" Poll_Time=\"\" Position=\"\" Bit_Mode=\"\" "
                "Length=\"\" Mnemonic=\"typed\"/>");
    const Case cases[] = {
        {"table that does not load whole", no_length, "", 1},
        {"rows below an empty Source Add", gap, "", 1},
        {"table that is not XML", "<BACnet_to_KNX>", "", 1},
        {"start outside the memory", kExisting, "--start-position 1439", 2},
        {"bad range", kExisting, "--range 1/9", 2},
        {"both selections", kExisting, "--all --range 1", 2},
        {"bad direction", kExisting, "--direction up", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        write_text(f.knx(), c.knx);
        f.import(c.options, c.exit);
        EXPECT_EQ(read_text(f.knx()), c.knx);
    }
    Folder f;
    const auto run = run_cli("import-ga --conf " + shell_quoted(f.dir.path()) + " " +
                             shell_quoted(f.dir / "missing.xml"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("Error reading the group address file: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(f.knx()));
}

// A table that does not load is reported as the check reports it: one line
// per finding, starting LOAD ERROR and the row of the file.
TEST(CliImportGa, LoadErrorsStartLikeTheCheck) {
    const std::size_t row = kExisting.find("<row");
    const std::string no_length =
        "<BACnet_to_KNX><KNX_in_Write>" +
        kExisting.substr(row, kExisting.find("/>", row) + 2 - row) +
        "<row Source_Address=\"1.1.2\" Destination_Address=\"1/1/1\" APCI=\"Read\" "
        "Extended=\"N\" ReTest=\"N\" On_Change=\"N\" Poll_Time=\"\" Position=\"0\" "
        "Bit_Mode=\"No\" Mnemonic=\"\"/></KNX_in_Write></BACnet_to_KNX>";
    struct Case {
        const char* what;
        std::string knx;
        std::string first_line;  // the start of the first line printed
    } cases[] = {
        {"not well-formed", "<BACnet_to_KNX><KNX_in_Write>\n<row",
         "KNX_SetAccess.xml: LOAD ERROR row 0: \"KNX_SetAccess.xml\" is not well-formed XML"},
        {"row 2 without Length", no_length,
         "KNX_SetAccess.xml: LOAD ERROR row 2: Error loading \"KNX_SetAccess.xml\": row 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        write_text(f.knx(), c.knx);
        const std::string out = f.import("", 1);
        EXPECT_EQ(out.substr(0, c.first_line.size()), c.first_line) << out;
        // The finding is one line; the next says what happened.
        const std::size_t end = out.find('\n');
        ASSERT_NE(end, std::string::npos) << out;
        EXPECT_EQ(out.substr(end + 1), "Nothing was imported.\n") << out;
        EXPECT_EQ(read_text(f.knx()), c.knx);
    }
}

TEST(CliImportGa, IncompleteRowsAreWrittenAndTheCheckNamesThem) {
    Folder f;
    write_text(f.dir / "ga.csv", "Group name,Address\nNo type,3/3/3\n");
    const auto run = run_cli("import-ga --conf " + shell_quoted(f.dir.path()) + " " +
                             shell_quoted(f.dir / "ga.csv") + " --all");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("complete Position, Bit Mode and Length in row 1"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("KNX_SetAccess.xml: Error row 1!! Position is required"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace vireon
