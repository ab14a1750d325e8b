// vireon-cli over the CAN and CANopen products: the check prints the
// windows' messages in step order, compile writes their banks, eds writes the
// EDS file reproducibly.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "descriptors/eds.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::read_text;
using test::run_vireon_cli;
using test::shell_quoted;
using test::TempDir;
using test::write_text;

TEST(CanCli, CheckPrintsEveryFailingFileInStepOrder) {
    TempDir dir;
    write_text(dir / "CAN_Send_Frames.xml",
               "<Transmit_Frames><row COBID=\"1\" Dim=\"1\" OnTimer=\"Y\" Time=\"abc\"/>"
               "</Transmit_Frames>");
    write_text(dir / "CAN_Rec_Frames.xml",
               "<Receive_Frames><row COBID=\"2048\" CAN_Type=\"2.0A (11 bits)\" Dim=\"1\"/>"
               "</Receive_Frames>");
    const auto r = run_vireon_cli("check --variant 5 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out,
              "CAN_Rec_Frames.xml: Error row 1!! CobID must be between 0 and 2047\n"
              "CAN_Send_Frames.xml: Error row 1!! Time must be between 0 and 100000000 "
              "milliseconds\n");
}

TEST(CanCli, CompileWritesTheBanksOfBothProducts) {
    for (const auto& [variant, bytes] : {std::pair{5, "59392"}, std::pair{6, "83968"}}) {
        TempDir dir;
        const auto r = run_vireon_cli("compile --variant " + std::to_string(variant) + " " +
                                      shell_quoted(dir.path()));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find(std::string("bank.bin: ") + bytes + " bytes"), std::string::npos)
            << r.out;
    }
}

TEST(CanCli, EdsWritesTheFileOfTheFixedTime) {
    TempDir dir;
    write_text(dir / "PDO_CANopen.xml",
               "<PDO_CANopen><Receive_PDO><row COB-ID=\"513\" Dimension=\"2\" Address_B1=\"0\" "
               "Address_B2=\"1\" Address_B3=\"\" Address_B4=\"\" Address_B5=\"\" Address_B6=\"\" "
               "Address_B7=\"\" Address_B8=\"\" TimeOut=\"0\" Mnemonic=\"\"/></Receive_PDO>"
               "</PDO_CANopen>");
    const auto out = dir / "gateway.eds";
    const auto r = run_vireon_cli("eds --variant 6 " + shell_quoted(dir.path()) + " -o " +
                                  shell_quoted(out) + " --now \"2026-01-02 00:20\"");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string text = read_text(out);
    EXPECT_NE(text.find("\r\nCreationTime=12:20AM\r\nCreationDate=01-02-2026\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nProductNumber=106\r\n"), std::string::npos);
    const EdsRead read = read_eds_content(dir.path());
    EXPECT_NE(text.find("\r\nFileName=gateway.eds\r\n"), std::string::npos);
    EXPECT_EQ(text, eds_text(read.content, {2026, 1, 2, 0, 20}, 106, "gateway.eds"));
}

// A folder its checks refuse gets no EDS, whatever the fault.
TEST(CanCli, EdsIsNotWrittenForAFolderThatFailsItsChecks) {
    TempDir dir;
    write_text(dir / "PDO_CANopen.xml",
               "<PDO_CANopen><Receive_PDO><row COB-ID=\"513\" Dimension=\"2\"/></Receive_PDO>"
               "</PDO_CANopen>");
    const auto out = dir / "gateway.eds";
    const auto r = test::run_cli("eds --variant 6 " + shell_quoted(dir.path()) + " -o " +
                                 shell_quoted(out) + " --now \"2026-01-02 00:20\"");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("The EDS file was not written: the configuration does not pass its "
                         "checks.\nPDO_CANopen.xml: LOAD ERROR row 1: "),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CanCli, EdsRefusesAnObjectEntryOnTwoRows) {
    TempDir dir;
    const std::string row =
        "<row Index=\"0x2000\" SubIndex=\"1\" NByte=\"2\" Address_B1=\"10\" Address_B2=\"11\" "
        "Address_B3=\"12\" Address_B4=\"13\" Mnemonic=\"\"/>";
    write_text(dir / "SDO_Server_CANopen.xml", "<SDO_Server_CANopen><SDO_Read>" + row + row +
                                                   "</SDO_Read><SDO_Write/></SDO_Server_CANopen>");
    const auto out = dir / "x.eds";
    const auto r = test::run_cli("eds --variant 6 " + shell_quoted(dir.path()) + " -o " +
                                 shell_quoted(out) + " --now \"2026-01-02 00:20\"");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("SDO_Server_CANopen.xml: The same object entry is defined by two rows, "
                         "so the device description would keep only one: SDO_Read row 1 and "
                         "SDO_Read row 2: 0x2000 sub-index 1"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(out));
    // The check names the same rows.
    const auto check = run_vireon_cli("check --variant 6 " + shell_quoted(dir.path()));
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_NE(check.out.find("SDO_Read row 1 and SDO_Read row 2: 0x2000 sub-index 1"),
              std::string::npos)
        << check.out;
}

TEST(CanCli, EdsUsageAndFailures) {
    TempDir dir;
    const std::string conf = shell_quoted(dir.path());
    const std::string out = shell_quoted(dir / "x.eds");
    const struct {
        std::string arguments;
        int exit_code;
    } cases[] = {
        {"eds --variant 6 " + conf, 2},                                       // no -o
        {"eds --variant 6 " + conf + " -o " + out + " --now 2026-01-02", 2},  // no time
        {"eds --variant 13 " + conf + " -o " + out, 2},                       // no EDS product
        {"eds --variant 6 " + conf + " -o " + shell_quoted(dir / "no" / "x.eds"), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_vireon_cli(c.arguments).exit_code, c.exit_code) << c.arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.eds"));
}

}  // namespace
}  // namespace vireon
