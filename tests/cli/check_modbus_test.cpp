// vireon-cli check over the Modbus master tables: each master variant checks
// its own file after the KNX table, with the window's messages.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::run_vireon_cli;
using test::shell_quoted;
using test::TempDir;
using test::write_text;

const std::string kRtuRow =
    "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" NPoint=\"2\" "
    "PollTime=\"1000\" MaxError=\"0\" Position=\"1438\" Bit=\"6\" Swap=\"N\" Mnemonic=\"\"/>";
const std::string kTcpWriteRow =
    "<row Enable=\"Y\" IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Coil Status\" "
    "Address=\"0\" NPoint=\"2\" UseFC1516=\"N\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"N\" "
    "MaxError=\"0\" Position=\"1438\" Bit=\"6\" Swap=\"N\" Mnemonic=\"\"/>";

std::string replaced(std::string row, const std::string& from, const std::string& to) {
    row.replace(row.find(from), from.size(), to);
    return row;
}

std::string rtu_file(const std::string& reads, const std::string& writes = "") {
    return "<EtherNetIP_to_Modbus><Modbus_Read>" + reads + "</Modbus_Read><Modbus_Write>" + writes +
           "</Modbus_Write></EtherNetIP_to_Modbus>";
}
std::string tcp_file(const std::string& reads, const std::string& writes = "") {
    return "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + reads +
           "</Modbus_Read><Modbus_Write>" + writes +
           "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master>";
}

TEST(CliCheckModbus, EachMasterVariantChecksItsFile) {
    struct Case {
        const char* name;
        int variant;
        std::string rtu;  // ModbusM_SetAccess.xml, empty: none
        std::string tcp;  // ModbusTCPM_SetAccess.xml, empty: none
        std::string out;
    };
    const std::string bit7 = replaced(kRtuRow, "Bit=\"6\"", "Bit=\"7\"");
    const std::string tcp_bit7 = replaced(kTcpWriteRow, "Bit=\"6\"", "Bit=\"7\"");
    const Case cases[] = {
        {"valid", 1,
         rtu_file(kRtuRow + replaced(replaced(kRtuRow, "Address=\"0\"", "Address=\"2\""),
                                     "Position=\"1438\"", "Position=\"1437\"")),
         "", ""},
        {"last byte", 1, rtu_file(kRtuRow + bit7), "",
         "ModbusM_SetAccess.xml: Error row 2!! [Modbus Read] Too many bytes to save starting "
         "from the Position indicate\n"},
        {"partner edition", 1001,
         rtu_file("", replaced(kRtuRow, "NPoint=\"2\"",
                               "NPoint=\"1969\" UseFC1516=\"N\" "
                               "OnChange=\"N\"")),
         "",
         "ModbusM_SetAccess.xml: Error row 1!! [Modbus Write] NPoint must be between 1 and "
         "1968\n"},
        {"RTU file is not the TCP master's", 3, rtu_file(bit7), "", ""},
        {"TCP write last byte", 3, "", tcp_file("", kTcpWriteRow + tcp_bit7),
         "ModbusTCPM_SetAccess.xml: Error row 2!! [Modbus Write] Too many bytes to read starting "
         "from the Position indicate\n"},
        {"TCP address", 1003, "", tcp_file("", replaced(kTcpWriteRow, "10.0.0.1", "10.0.0.256")),
         "ModbusTCPM_SetAccess.xml: Error row 1!! [Modbus Write] Slave IP Address must be a valid "
         "TCP IP Address (Ex. 192.168.1.125)\n"},
        {"missing port", 3, "", tcp_file("", replaced(kTcpWriteRow, "Port=\"502\"", "")),
         "ModbusTCPM_SetAccess.xml: LOAD ERROR row 1: Error loading \"ModbusTCPM_SetAccess.xml\": "
         "row 1 of Modbus_Write has no \"Port\" attribute. Loading stopped there; no row is "
         "loaded.\n"},
        {"no Modbus table in variant 13", 13, rtu_file(bit7), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.rtu.empty()) write_text(dir / "ModbusM_SetAccess.xml", c.rtu);
        if (!c.tcp.empty()) write_text(dir / "ModbusTCPM_SetAccess.xml", c.tcp);
        const auto r = run_vireon_cli("check --variant " + std::to_string(c.variant) + " " +
                                      shell_quoted(dir.path()));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, c.out.empty() ? 0 : 1);
    }
}

TEST(CliCheckModbus, FilesInStepOrderAndTablesTooLong) {
    TempDir dir;
    // The KNX step comes first, then "Set Access".
    write_text(dir / "KNX_SetAccess.xml",
               "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write><row Enable=\"Y\"/>"
               "</KNX_in_Write></BACnet_to_KNX>");
    std::string rows;
    for (int i = 0; i < 513; ++i) rows += kRtuRow;
    write_text(dir / "ModbusM_SetAccess.xml", rtu_file(rows));
    const auto r = run_vireon_cli("check --variant 1 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.out,
              "KNX_SetAccess.xml: LOAD ERROR row 1: Error loading \"KNX_SetAccess.xml\": row 1 of "
              "KNX_in_Write has no \"Source_Address\" attribute. Loading stopped there; no row is "
              "loaded.\n"
              "ModbusM_SetAccess.xml: \"ModbusM_SetAccess.xml\" of Modbus_Read holds more rows "
              "than the table's 512: 1 row was not loaded.\n");
    EXPECT_EQ(r.exit_code, 1);

    // The compile refuses the same table and writes no bank file.
    const auto compiled = test::run_cli("compile --variant 1 " + shell_quoted(dir.path()));
    EXPECT_NE(compiled.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bin" / "bank.bin"));
}

}  // namespace
}  // namespace vireon
