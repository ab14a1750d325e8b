// vireon-cli check over KNX_SetAccess.xml: one fault per rule, each in a
// configuration of its own, prints the KNX window's message.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::run_vireon_cli;
using test::shell_quoted;
using test::TempDir;
using test::write_text;

constexpr const char* kAbsent = "<absent>";

// A row element from valid values with some replaced (kAbsent drops one).
std::string knx_row(const std::map<std::string, std::string>& changes) {
    const std::vector<std::pair<std::string, std::string>> valid{
        {"Enable", "Y"},
        {"Source_Address", "1.1.1"},
        {"Destination_Address", "1/2/3"},
        {"APCI", "Write"},
        {"Priority", "Low"},
        {"Format", "None"},
        {"MultiplicationFactor", ""},
        {"Extended", "N"},
        {"ReTest", "N"},
        {"On_Command", "N"},
        {"On_Change", "Y"},
        {"On_Timer", "N"},
        {"Poll_Time", ""},
        {"Position", "0"},
        {"Bit_Mode", "No"},
        {"Length", "2"},
        {"TimeOut", "0"},
        {"Mnemonic", "m"},
    };
    std::string row = "<row";
    for (const auto& [name, value] : valid) {
        auto it = changes.find(name);
        const std::string text = it == changes.end() ? value : it->second;
        if (text != kAbsent) row += " " + name + "=\"" + text + "\"";
    }
    return row + "/>";
}

TEST(CliCheckKnx, OneFaultPerRule) {
    struct Case {
        const char* name;
        int variant;
        std::string pargen;                          // body of ParGen.xml, empty: no file
        std::map<std::string, std::string> changes;  // of row 2
        std::string line;                            // the output's message, empty: passes
    };
    // The window's messages for row 2, after "KNX_SetAccess.xml: ".
    const std::string e = "Error row 2!! [KNX in Write] ";
    const std::string individual = " must be a valid KNX Individual Address (Ex. 15.15.255)";
    const std::string nb_in_10 = "<EtherNetIP_NB_IN>10</EtherNetIP_NB_IN>";
    const std::string dmx_100 = "<DMX_DMX>1</DMX_DMX><DMX_Num_Channels>100</DMX_Num_Channels>";
    // clang-format off
    const std::vector<Case> cases{
        {"valid", 13, "", {}, ""},
        {"source", 13, "", {{"Source_Address", "16.0.1"}}, e + "Source Address" + individual},
        {"individual destination", 13, "", {{"Destination_Address", "1.2"}},
         e + "Destination Address" + individual},
        {"group destination", 13, "", {{"Destination_Address", "32/0/1"}},
         e + "Destination Address must be a valid KNX Group Address (Ex. 31/2047 or 31/7/255)"},
        {"apci", 13, "", {{"APCI", "1024"}},
         e + "APCI must be between 0 and 1023 or use the value Read or Write"},
        // An unknown priority is read as "Normal", so a file cannot make rule 4 fail.
        {"priority", 13, "", {{"Priority", "HIGH"}}, ""},
        {"format", 13, "", {{"Format", " "}}, e + "Format is not correct"},
        {"factor", 13, "", {{"MultiplicationFactor", "1,5,0"}},
         e + "Mul. Factor must be a valid Float"},
        {"poll time", 13, "", {{"On_Timer", "Y"}, {"Poll_Time", "0"}},
         e + "Poll Time must be between 1 and 100000000"},
        {"position", 13, "", {{"Position", "1439"}}, e + "Position must be between 0 and 1438"},
        {"read limit", 13, nb_in_10, {{"APCI", "Read"}, {"Position", "10"}},
         e + "Position must be between 0 and 9"},
        {"bit mode", 13, "", {{"Bit_Mode", "8"}}, e + "Bit Mode must be \"No\" or between 0 and 7"},
        {"length", 13, "", {{"Length", "15"}}, e + "Length must be between 1 and 14"},
        {"position plus length", 13, "", {{"APCI", "1"}, {"Position", "1438"}, {"Length", "2"}},
         e + "Position plus Length must be minor or equal to 1439"},
        {"timeout", 13, "", {{"TimeOut", "x"}},
         e + "TimeOut must be between 0 and 100000000 milliseconds"},
        {"dmx channels", 11, dmx_100, {{"Position", "100"}},
         e + "Position must be between 0 and 99"},
        {"missing length", 13, "", {{"Length", kAbsent}}, "LOAD ERROR row 2: Error loading \"KNX_SetAccess.xml\": row 2 of KNX_in_Write has no "
         "\"Length\" attribute. Loading stopped there; rows 1 to 1 are loaded."},
        {"no KNX table in variant 14", 14, "", {{"Length", kAbsent}}, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.pargen.empty())
            write_text(dir / "ParGen.xml", "<Par_Gen>" + c.pargen + "</Par_Gen>");
        write_text(dir / "KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" +
                                                  knx_row({{"Destination_Address", "1/1/101"}}) +
                                                  knx_row(c.changes) +
                                                  knx_row({{"Destination_Address", "1/1/103"}}) +
                                                  "</KNX_in_Write></BACnet_to_KNX>");
        const auto r = run_vireon_cli("check --variant " + std::to_string(c.variant) + " " +
                                      shell_quoted(dir.path()));
        EXPECT_EQ(r.out, c.line.empty() ? "" : "KNX_SetAccess.xml: " + c.line + "\n");
        EXPECT_EQ(r.exit_code, c.line.empty() ? 0 : 1);
    }
}

TEST(CliCheckKnx, BrokenFileIsReported) {
    TempDir dir;
    write_text(dir / "KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Write>");
    const auto r = run_vireon_cli("check --variant 13 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.out.starts_with("KNX_SetAccess.xml: ")) << r.out;
}

}  // namespace
}  // namespace vireon
