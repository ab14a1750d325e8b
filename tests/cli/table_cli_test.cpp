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
        if (c.exit_code != 0) {
            EXPECT_EQ(std::filesystem::exists(xml), existed) << c.file;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(xml));
    EXPECT_EQ(run_cli("table export --variant 13 --conf " + conf + " nothing x.csv").exit_code, 2);
}

const std::string kNet =
    "<DNET_Net><row ID=\"7\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"valve\"/>"
    "<row ID=\"9\" NB_IN=\"1\" NB_OUT=\"2\" Mnemonic=\"pump\"/></DNET_Net>";
const std::string kOffsets =
    "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"10\" Mnemonic=\"in7\"/></ByteIN>"
    "<ByteOUT><row Offset=\"20\" Mnemonic=\"out7\"/></ByteOUT></Nodo_DNET>"
    "<Nodo_DNET><ByteIN><row Offset=\"12\" Mnemonic=\"\"/></ByteIN><ByteOUT>"
    "<row Offset=\"21\" Mnemonic=\"\"/><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT>"
    "</Nodo_DNET></Define_Offset>";

// Importing the network list as exported changes no slave, so the offsets
// of every slave stay as they were, byte for byte.
TEST(TableCli, DeviceNetImportKeepsTheOffsetsOfEverySlave) {
    TempDir dir;
    const auto conf = shell_quoted(dir.path());
    write_text(dir / "DNETM_Net.xml", kNet);
    write_text(dir / "DNETM_DefOff.xml", kOffsets);
    const auto csv = shell_quoted(dir / "net.csv");
    ASSERT_EQ(run_cli("table export --variant 7 --conf " + conf + " dnet-network " + csv).exit_code,
              0);
    const auto run = run_cli("table import --variant 7 --conf " + conf + " dnet-network " + csv);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("2 rows imported"), std::string::npos) << run.out;
    EXPECT_EQ(read_text(dir / "DNETM_DefOff.xml"), kOffsets);

    // A list cut to its first slave keeps that slave's offsets.
    write_text(dir / "net.csv", "ID,NB_IN,NB_OUT,Mnemonic\n7,1,1,valve\n");
    ASSERT_EQ(run_cli("table import --variant 7 --conf " + conf + " dnet-network " + csv).exit_code,
              0);
    const std::string cut = read_text(dir / "DNETM_DefOff.xml");
    EXPECT_NE(cut.find("Offset=\"20\" Mnemonic=\"out7\""), std::string::npos) << cut;
    EXPECT_EQ(cut.find("Offset=\"21\""), std::string::npos) << cut;
}

// Real rows, replaced and appended; a refused import leaves the files as
// they were.
TEST(TableCli, ImportsRowsReplacingOrAppendingAndRefusedLeavesTheFiles) {
    TempDir dir;
    const auto conf = shell_quoted(dir.path());
    const auto csv = dir / "net.csv";
    const auto net = dir / "DNETM_Net.xml";
    const std::string import =
        "table import --variant 7 --conf " + conf + " dnet-network " + shell_quoted(csv);
    write_text(csv, "ID;NB_IN;NB_OUT;Mnemonic\r\n3;4;5;\"boiler; east\"\r\n4;0;2;fan\r\n");
    auto run = run_cli(import);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("2 rows imported into dnet-network (rows 1 to 2)"), std::string::npos)
        << run.out;
    write_text(csv, "ID,Mnemonic,NB_OUT,NB_IN\n5,heater,0,1\n");
    run = run_cli(import + " --append");
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("(rows 3 to 3)"), std::string::npos) << run.out;
    const std::string saved = read_text(net);
    for (const char* row : {R"(<row ID="3" NB_IN="4" NB_OUT="5" Mnemonic="boiler; east")",
                            R"(<row ID="4" NB_IN="0" NB_OUT="2" Mnemonic="fan")",
                            R"(<row ID="5" NB_IN="1" NB_OUT="0" Mnemonic="heater")"}) {
        EXPECT_NE(saved.find(row), std::string::npos) << row << "\n" << saved;
    }
    // Refused by the list's check (ID 64) and by the reader: nothing written.
    for (const std::string file : {"ID\n64\n", "ID,Colour\n1,red\n"}) {
        write_text(csv, file);
        EXPECT_EQ(run_cli(import).exit_code, 1) << file;
        EXPECT_EQ(read_text(net), saved) << file;
    }
}

// A table of fixed rows (DMX channels) takes a file of fewer rows: the rest
// keep their reset value instead of being emptied.
TEST(TableCli, FixedRowsBelowAShortImportKeepTheirValue) {
    TempDir dir;
    const auto conf = shell_quoted(dir.path());
    const auto csv = dir / "dmx.csv";
    write_text(csv, "Default_Value\n7\n");
    const auto run =
        run_cli("table import --variant 11 --conf " + conf + " dmx-defaults " + shell_quoted(csv));
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::string saved = read_text(dir / "DMX_Default_Values.xml");
    EXPECT_NE(saved.find(R"(Default_Value="7")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(Default_Value="0")"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(R"(Default_Value="")"), std::string::npos) << saved;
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
