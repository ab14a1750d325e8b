// vireon-cli check over configuration folders on disk.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

using vireon::test::TempDir;
using vireon::test::write_text;

using CliResult = vireon::test::CliRun;

CliResult run_cli(const std::string& arguments) { return vireon::test::run_vireon_cli(arguments); }
std::string quoted(const std::filesystem::path& p) { return vireon::test::shell_quoted(p); }

TEST(CliCheck, ReportsTheFirstFailingRuleOfParGen) {
    struct Case {
        int variant;
        std::string body;
        std::string line;  // empty: the check passes
    };
    const std::vector<Case> cases{
        {13, "", ""},
        {13, "<EtherNetIP_Port>502</EtherNetIP_Port>", ""},
        {13, "<EtherNetIP_EN_GAT>0</EtherNetIP_EN_GAT><EtherNetIP_GAT1>300</EtherNetIP_GAT1>", ""},
        {13, "<EtherNetIP_NB_IN>497</EtherNetIP_NB_IN>",
         "ParGen.xml: Error EtherNet/IP!! Number Byte Input must be between 0 and 496\n"},
        {13, "<KNX_ID_DEV>0.0.0</KNX_ID_DEV><EtherNetIP_NB_IN>497</EtherNetIP_NB_IN>",
         "ParGen.xml: Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)\n"},
        {12,
         "<PROFINET_EN_ON_COMMAND>1</PROFINET_EN_ON_COMMAND><PROFINET_NB_OUT>1435</"
         "PROFINET_NB_OUT>",
         "ParGen.xml: Error PROFINET!! Number Byte OUT must be between 1 and 1434\n"},
        {1001, "<Modbus_TCP_Slave_IP2>256</Modbus_TCP_Slave_IP2>",
         "ParGen.xml: Error Ethernet!! IP Address 2 must be between 0 and 255\n"},
        {25, "<Modbus_TCP_Slave_IP2>256 </Modbus_TCP_Slave_IP2>",
         "ParGen.xml: Error Ethernet!! IP Address 2 must be between 0 and 255\n"},
        // A tab is no blank: the number is not one, and a choice takes its default.
        {13, "<EtherNetIP_NB_OUT>\t12</EtherNetIP_NB_OUT>",
         "ParGen.xml: Error EtherNet/IP!! Number Byte Output must be between 0 and 500\n"},
        {9, "<J1939_Device_ID>\t7</J1939_Device_ID>",
         "ParGen.xml: Error J1939!! Device ID J1939 must be between 0 and 239\n"},
        {1, "<ModbusM_Type>0</ModbusM_Type><ModbusM_DATABITS>\t0</ModbusM_DATABITS>", ""},
        {1010,
         "<MBus_Options_Wire_Present>0</MBus_Options_Wire_Present>"
         "<MBus_Options_Wireless_Present>0</MBus_Options_Wireless_Present>",
         "ParGen.xml: Error M-Bus Options!! At least one M-Bus Port must be present (Wire and/or "
         "Wireless)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + c.body);
        TempDir dir;
        if (!c.body.empty()) write_text(dir / "ParGen.xml", "<Par_Gen>" + c.body + "</Par_Gen>");
        const CliResult r =
            run_cli("check --variant " + std::to_string(c.variant) + " " + quoted(dir.path()));
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(r.exit_code, c.line.empty() ? 0 : 1);
    }
}

TEST(CliCheck, MalformedFileFails) {
    TempDir dir;
    write_text(dir / "ParGen.xml", "<Par_Gen><KNX_ID_DEV>");
    const CliResult r = run_cli("check --variant 13 " + quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.out.starts_with("ParGen.xml: ")) << r.out;
    EXPECT_NE(r.out.find("not well-formed"), std::string::npos) << r.out;
}

TEST(CliCheck, UsageErrors) {
    TempDir dir;
    for (const std::string& arguments :
         {std::string("check"), "check --variant 99 " + quoted(dir.path()),
          "check --variant " + quoted(dir.path()), "check " + quoted(dir / "missing"),
          "check " + quoted(dir.path()) + " extra"}) {
        SCOPED_TRACE(arguments);
        const CliResult r = run_cli(arguments);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
