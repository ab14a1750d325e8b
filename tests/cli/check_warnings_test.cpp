// vireon-cli check with warnings, and vireon-cli memmap.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

using vireon::test::run_vireon_cli;
using vireon::test::shell_quoted;
using vireon::test::TempDir;
using vireon::test::write_text;
using vireon::test::read_text;

// Two identical Modbus read rows: a warning, no error.
const std::string kRow =
    "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"HOLDING REGISTER\" Address=\"100\" NPoint=\"1\" "
    "PollTime=\"1000\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Swap=\"N\" Mnemonic=\"\"/>";
const std::string kTwice = "<EtherNetIP_to_Modbus><Modbus_Read>" + kRow + kRow +
                           "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>";
const std::string kWarnings =
    "WARNING ModbusM_SetAccess.xml: The same row twice: Modbus_Read row 1 and Modbus_Read row 2\n"
    "WARNING ModbusM_SetAccess.xml: Two rows fill the same bytes: Modbus_Read row 1 and "
    "Modbus_Read row 2, bytes 0..1\n";

TEST(CliCheckWarnings, WarningsFollowTheErrorsAndFailOnlyWhenStrict) {
    const struct {
        const char* name;
        std::string knx;  // "": no KNX_SetAccess.xml
        std::string options;
        int exit_code;
        std::string out;
    } cases[] = {
        {"only warnings", "", "", 0, kWarnings},
        {"only warnings, strict", "", "--strict ", 1, kWarnings},
        {"an error and warnings", "<BACnet_to_KNX><KNX_in_Write>", "", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / "ModbusM_SetAccess.xml", kTwice);
        if (!c.knx.empty()) write_text(dir / "KNX_SetAccess.xml", c.knx);
        const auto r = run_vireon_cli("check --variant 1 " + c.options + shell_quoted(dir.path()));
        EXPECT_EQ(r.exit_code, c.exit_code);
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
        } else {
            // The error comes first, the warnings after it.
            const auto warning = r.out.find("WARNING ");
            ASSERT_NE(warning, std::string::npos) << r.out;
            EXPECT_GT(warning, 0u) << r.out;
            EXPECT_EQ(r.out.substr(warning), kWarnings);
        }
    }
}

TEST(CliCheckWarnings, CleanFolderPrintsNothing) {
    TempDir dir;
    const auto r = run_vireon_cli("check --variant 1 --strict " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
}

TEST(CliMemmap, TextAndJson) {
    TempDir dir;
    write_text(dir / "ModbusM_SetAccess.xml", kTwice);
    auto r = run_vireon_cli("memmap --variant 1 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out,
              "exchange memory: 1439 bytes\n"
              "0..1 fills ModbusM_SetAccess.xml Modbus_Read row 1\n"
              "0..1 fills ModbusM_SetAccess.xml Modbus_Read row 2\n");
    r = run_vireon_cli("memmap --variant 13 --json " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out,
              "{\"variant\": 13, \"size\": 1439, \"read_limit\": 496, \"write_limit\": 496, "
              "\"ranges\": [], \"unreadable\": []}\n");
    r = run_vireon_cli("memmap --variant 1 --json " + shell_quoted(dir.path()));
    EXPECT_NE(r.out.find("{\"file\": \"ModbusM_SetAccess.xml\", \"table\": \"Modbus_Read\", "
                         "\"row\": 2, \"item\": 0, \"use\": \"fills\", \"start\": 0, "
                         "\"length\": 2}"),
              std::string::npos)
        << r.out;

    // The picture for scripts: a PNG of 32 cells a line.
    const auto png = dir / "map.png";
    r = run_vireon_cli("memmap --variant 1 --png " + shell_quoted(png) + " " +
                       shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    const std::string bytes = read_text(png);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x02\x41\0\0\x02\x77", 8))
        << "577 x 631 pixels: 32 cells of 18, 45 lines of 14, and the closing line";
}

TEST(CliMemmap, RefusesWhatItCannotMap) {
    TempDir dir;
    const struct {
        std::string arguments;
        int exit_code;
    } cases[] = {
        {"memmap --variant 14 " + shell_quoted(dir.path()), 1},  // no exchange memory
        {"memmap --variant 13", 2},
        {"memmap --variant 13 " + shell_quoted(dir.path() / "missing"), 2},
        {"memmap --variant 13 --json --png x.png " + shell_quoted(dir.path()), 2},
        {"memmap --variant 13 --png " + shell_quoted(dir.path() / "no" / "x.png") + " " +
             shell_quoted(dir.path()),
         1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_vireon_cli(c.arguments).exit_code, c.exit_code) << c.arguments;
    write_text(dir / "KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Write>");
    EXPECT_EQ(run_vireon_cli("memmap --variant 13 " + shell_quoted(dir.path())).exit_code, 1)
        << "a file that is no XML";
}

TEST(CliMemmap, HelpNamesBothOutputs) {
    const auto r = run_vireon_cli("--help");
    EXPECT_NE(r.out.find("memmap [--variant N] DIR [--json | --png FILE]"), std::string::npos)
        << r.out;
}

}  // namespace
