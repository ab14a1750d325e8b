// vireon-cli check and compile over the M-Bus network of variants 10 and 1010.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::run_cli;
using test::run_vireon_cli;
using test::shell_quoted;
using test::TempDir;
using test::write_text;

// One wired node whose single value takes `bytes` bytes (variable length).
std::string network_of(int bytes, const std::string& extra_value = "") {
    return "<M-Bus_Network><Nodo ID_Primary=\"1\"><Variabile Enable=\"1\" Type=\"0\" "
           "Fun_Field=\"0\" Dim=\"7\" Length=\"" +
           std::to_string(bytes) + "\"/>" + extra_value + "</Nodo></M-Bus_Network>";
}

std::string many_values(int count, int bytes) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "<Variabile Enable=\"1\" Type=\"0\" Fun_Field=\"0\" Dim=\"7\" Length=\"" +
             std::to_string(bytes) + "\"/>";
    return s;
}

TEST(CliMBus, CheckAppliesTheWindowsRules) {
    struct Case {
        const char* name;
        int variant;
        std::string network;
        std::string line;  // empty: passes
    };
    const std::string full = "M_Bus.xml: Error!! Bytes Used for the configuration are more of 1439";
    const Case cases[] = {
        {"1439 bytes", 10, network_of(191, many_values(6, 208)), ""},
        {"1440 bytes", 1010, network_of(192, many_values(6, 208)), full},
        {"unreadable Dim", 10,
         network_of(1, "<Variabile Enable=\"0\" Type=\"0\" Fun_Field=\"0\" Dim=\"x\"/>"),
         "M_Bus.xml: LOAD ERROR row 0: Node 1, variable 2: 'x' is not a valid integer value for Dim."},
        {"not a network product", 13, network_of(5000), ""},
        // The editor's rule on primary addresses, now in the check.
        {"same primary address", 10,
         "<M-Bus_Network><Nodo ID_Primary=\"5\"/><Nodo ID_Primary=\"17\"/>"
         "<Nodo ID_Primary=\"5\"/></M-Bus_Network>",
         "M_Bus.xml: node 1 and node 3: use the same primary address 5"},
        {"a value the image cannot hold", 10,
         "<M-Bus_Network><Nodo Cut_After=\"300\"/></M-Bus_Network>",
         "M_Bus.xml: node 1: Cut_After \"300\" is outside what the gateway holds: 0..249"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / "M_Bus.xml", c.network);
        const auto r = run_vireon_cli("check --variant " + std::to_string(c.variant) + " " +
                                      shell_quoted(dir.path()));
        EXPECT_EQ(r.out, c.line.empty() ? "" : c.line + "\n");
        EXPECT_EQ(r.exit_code, c.line.empty() ? 0 : 1);
    }
}

TEST(CliMBus, CompileWritesBothBanksOrNone) {
    TempDir dir;
    write_text(dir / "M_Bus.xml", network_of(4));
    auto r = run_cli("compile --variant 1010 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(std::filesystem::file_size(dir / "bin" / "bank1.bin"), 27648u);
    // Without ParGen.xml the communication defaults apply: both M-Bus ports
    // present, so the meter, its value and the settings tail are compiled.
    EXPECT_EQ(std::filesystem::file_size(dir / "bin" / "bank2.bin"), 13u + 23 + 25 + 27);

    TempDir broken;
    write_text(broken / "M_Bus.xml",
               "<N><Nodo><Variabile Enable=\"1\" Fun_Field=\"0\" Dim=\"7\"/></Nodo></N>");
    write_text(broken / "ParGen.xml",
               "<P><MBus_Options_Wire_Present>1</MBus_Options_Wire_Present></P>");
    r = run_cli("compile --variant 10 " + shell_quoted(broken.path()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("M_Bus.xml: LOAD ERROR row 0: Node 1, variable 1: the attribute Type is missing."),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(broken / "bin" / "bank1.bin"));
    EXPECT_FALSE(std::filesystem::exists(broken / "bin" / "bank2.bin"));
}

}  // namespace
}  // namespace vireon
