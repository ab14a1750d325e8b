// vireon-cli check and compile over the frame files of the J1939 product
// (variant 9) and the NMEA 2000 product (variant 25).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::run_cli;
using test::run_vireon_cli;
using test::shell_quoted;
using test::TempDir;
using test::write_text;

using Row = std::vector<std::pair<std::string, std::string>>;

std::string file_of(const char* root, const std::vector<Row>& rows) {
    std::string xml = std::string("<") + root + ">";
    for (const Row& row : rows) {
        xml += "<row";
        for (const auto& [k, v] : row) xml += " " + k + "=\"" + v + "\"";
        xml += "/>";
    }
    return xml + "</" + root + ">";
}

Row j1939_rx(const std::string& start, const std::string& count) {
    return {{"DP", "0"},         {"PGN", "65262"},    {"SA", "0"},        {"TP", "N"},
            {"TP_Start", start}, {"TP_NByte", count}, {"OnRequest", "N"}, {"OnReq_Time", "1"}};
}
Row j1939_tx(const std::string& count, const std::string& timer = "N") {
    return {{"Priority", "6"},   {"DP", "0"},         {"PGN", "65262"},  {"SA", "33"},
            {"TP_NByte", count}, {"On_Timer", timer}, {"SendTimer", "0"}};
}
Row nmea_rx(const std::string& fp, const std::string& start, const std::string& count) {
    return {{"PGN", "127250"}, {"SA", "1"},         {"TP", "N"},
            {"FP", fp},        {"TP_Start", start}, {"TP_NByte", count}};
}
Row nmea_tx(const std::string& count) {
    return {{"Priority", "3"}, {"PGN", "130306"}, {"SA", "0"}, {"FP", "N"}, {"TP_NByte", count}};
}

TEST(CliCheckFrames, FaultsArePrintedPerFile) {
    struct Case {
        const char* name;
        int variant;
        const char* file;
        std::string xml;
        std::string line;  // empty: passes
    } cases[] = {
        {"j1939 whole frame", 9, "J1939_Rec_Frames.xml",
         file_of("Receive_J1939", {j1939_rx("", "")}), ""},
        {"j1939 3 + 6", 9, "J1939_Rec_Frames.xml",
         file_of("Receive_J1939", {j1939_rx("", ""), j1939_rx("3", "6")}),
         "J1939_Rec_Frames.xml: Error row 2!! The Number Bytes plus Start Byte must be minor "
         "of 9"},
        {"j1939 only start", 9, "J1939_Rec_Frames.xml",
         file_of("Receive_J1939", {j1939_rx("3", "")}),
         "J1939_Rec_Frames.xml: Error row 1!! Start Byte and Number Bytes must be both "
         "compiled"},
        {"j1939 300 + 300", 9, "J1939_Send_Frames.xml",
         file_of("Receive_J1939", {j1939_tx("300"), j1939_tx("300")}),
         "J1939_Send_Frames.xml: Error!! Too many bytes of data, the max number is 512"},
        {"j1939 send timer", 9, "J1939_Send_Frames.xml",
         file_of("Receive_J1939", {j1939_tx("8", "Y")}),
         "J1939_Send_Frames.xml: Error row 1!! Send Timer must be between 1 and 65535 ms"},
        {"j1939 num byte 0", 9, "J1939_Send_Frames.xml", file_of("Receive_J1939", {j1939_tx("0")}),
         "J1939_Send_Frames.xml: Error row 1!! Num Byte must be between 1 and 512"},
        {"nmea fast packet 200 + 24", 25, "NMEA_Rec_Frames.xml",
         file_of("Receive_NMEA_2000", {nmea_rx("Y", "200", "24")}),
         "NMEA_Rec_Frames.xml: Error row 1!! Start Byte plus Number Bytes must be between 0 "
         "and 223"},
        {"nmea fast packet 200 + 23", 25, "NMEA_Rec_Frames.xml",
         file_of("Receive_NMEA_2000", {nmea_rx("Y", "200", "23")}), ""},
        {"nmea num byte 513", 25, "NMEA_Send_Frames.xml",
         file_of("Receive_NMEA_2000", {nmea_tx("513")}),
         "NMEA_Send_Frames.xml: Error row 1!! Num Byte must be between 0 and 512"},
        {"nmea 63 rows", 25, "NMEA_Send_Frames.xml",
         file_of("Receive_NMEA_2000", std::vector<Row>(63, nmea_tx("1"))),
         "NMEA_Send_Frames.xml: LOAD ERROR row 0: \"NMEA_Send_Frames.xml\" holds more rows than "
         "the table's 62: 1 "
         "row is not part of it"},
        // The other product's files are not part of the configuration.
        {"j1939 file in variant 25", 25, "J1939_Rec_Frames.xml",
         file_of("Receive_J1939", {j1939_rx("3", "")}), ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_text(dir / c.file, c.xml);
        const auto r = run_vireon_cli("check --variant " + std::to_string(c.variant) + " " +
                                      shell_quoted(dir.path()));
        EXPECT_EQ(r.out, c.line.empty() ? "" : c.line + "\n") << c.name;
        EXPECT_EQ(r.exit_code, c.line.empty() ? 0 : 1) << c.name;
    }
}

TEST(CliCompileFrames, BankFilesOfBothProducts) {
    TempDir dir;
    write_text(dir / "NMEA_Rec_Frames.xml",
               file_of("Receive_NMEA_2000", {nmea_rx("Y", "0", "100")}));
    auto r = run_cli("compile --variant 25 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("bank1.bin: 2048 bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bank2.bin: 57344 bytes"), std::string::npos) << r.out;
    EXPECT_EQ(std::filesystem::file_size(dir / "bin" / "bank2.bin"), 57344u);

    r = run_cli("compile --variant 9 " + shell_quoted(dir.path()));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("bank.bin: 59392 bytes"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vireon
