// The CAN and CANopen tables as their windows see them: the OK checks over a
// configuration folder (one fault per rule), the reading substitutes of the
// CAN files, the required attributes of the CANopen files, and the files the
// windows write.
#include <gtest/gtest.h>

#include "can_fixture.h"
#include "core/text_table.h"
#include "editors/can_frames.h"
#include "editors/canopen_access.h"
#include "editors/config_check.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace test;

struct CheckCase {
    const char* name;
    int variant;
    const char* file;
    std::string content;
    std::string expected;  // "" : the folder passes
};

std::string rec(const Changes& c = {}) {
    return xml_row(can_receive_row(), c);
}
std::string snd(const Changes& c = {}) {
    return xml_row(can_send_row(), c);
}
std::string rec_file(const std::string& rows) {
    return can_file("Receive_Frames", rows);
}
std::string snd_file(const std::string& rows) {
    return can_file("Transmit_Frames", rows);
}
std::string server(const std::string& read, const std::string& write = "") {
    return canopen_file("SDO_Server_CANopen", "SDO_Read", read, "SDO_Write", write);
}
std::string client(const std::string& read, const std::string& write = "") {
    return canopen_file("SDO_Client_CANopen", "SDO_Read", read, "SDO_Write", write);
}
std::string pdo(const std::string& rx, const std::string& tx = "") {
    return canopen_file("PDO_CANopen", "Receive_PDO", rx, "Transmit_PDO", tx);
}
std::string srv(const Changes& c = {}) {
    return xml_row(sdo_server_row(), c);
}
std::string cli_r(const Changes& c = {}) {
    return xml_row(sdo_client_row(false), c);
}
std::string cli_w(const Changes& c = {}) {
    return xml_row(sdo_client_row(true), c);
}
std::string rpdo(const Changes& c = {}) {
    return xml_row(pdo_row(false), c);
}
std::string tpdo(const Changes& c = {}) {
    return xml_row(pdo_row(true), c);
}

std::string rows(int n, const std::string& row) {
    std::string out;
    for (int i = 0; i < n; ++i) out += row;
    return out;
}

const CheckCase kCases[] = {
    // CAN receive.
    {"valid receive", 5, "CAN_Rec_Frames.xml", rec_file(rec() + rec()), ""},
    {"cob 2048 as 2.0A", 5, "CAN_Rec_Frames.xml", rec_file(rec() + rec({{"COBID", "2048"}})),
     "Error row 2!! CobID must be between 0 and 2047"},
    {"cob 2048 as 2.0B", 5, "CAN_Rec_Frames.xml",
     rec_file(rec({{"COBID", "2048"}, {"CAN_Type", "2.0B (29 bits)"}})), ""},
    {"cob 0x7FF", 5, "CAN_Rec_Frames.xml", rec_file(rec({{"COBID", "0x7FF"}})), ""},
    {"cob above 29 bits", 5, "CAN_Rec_Frames.xml",
     rec_file(rec({{"COBID", "0x20000000"}, {"CAN_Type", "2.0B (29 bits)"}})),
     "Error row 1!! CobID must be between 0x00000000 and 0x1FFFFFFF"},
    // A type that is not the 29-bit entry is an 11-bit frame, as compiled.
    {"cob 2048 without a type", 5, "CAN_Rec_Frames.xml",
     rec_file(rec({{"COBID", "2048"}, {"CAN_Type", kAbsent}})),
     "Error row 1!! CobID must be between 0 and 2047"},
    {"cob with a trailing blank", 5, "CAN_Rec_Frames.xml", rec_file(rec({{"COBID", "12 "}})),
     "Error row 1!! CobID must be between 0 and 2047"},
    {"dimension 9", 5, "CAN_Rec_Frames.xml", rec_file(rec({{"Dim", "9"}})),
     "Error row 1!! Dimension must be between 1 and 8"},
    {"timeout too large", 5, "CAN_Rec_Frames.xml", rec_file(rec({{"TimeOut", "100000001"}})),
     "Error row 1!! TimeOut must be between 0 and 100000000 milliseconds"},
    {"byte3 5000 with dimension 2", 5, "CAN_Rec_Frames.xml", rec_file(rec({{"Byte3", "5000"}})),
     ""},
    {"byte2 1439", 5, "CAN_Rec_Frames.xml", rec_file(rec({{"Byte2", "1439"}})),
     "Error row 1!! Byte2 must be between 0 and 1438 or None"},
    {"byte8 of a full frame", 5, "CAN_Rec_Frames.xml",
     rec_file(rec({{"Dim", "8"}, {"Byte5", "1"}, {"Byte8", "x"}})),
     "Error row 1!! Byte8 must be between 0 and 1438 or None"},
    {"disabled row not checked", 5, "CAN_Rec_Frames.xml",
     rec_file(rec({{"Enable", "N"}, {"Dim", "0"}})), ""},
    {"lower-case enable checked", 5, "CAN_Rec_Frames.xml",
     rec_file(rec({{"Enable", " y"}, {"Dim", "0"}})),
     "Error row 1!! Dimension must be between 1 and 8"},
    {"rows after a blank CobID", 5, "CAN_Rec_Frames.xml",
     rec_file(rec() + rec({{"COBID", " "}}) + rec({{"Dim", "0"}})), ""},
    {"more rows than the table", 5, "CAN_Rec_Frames.xml", rec_file(rows(513, rec())),
     "\"CAN_Rec_Frames.xml\" holds more rows than the table's 512: 1 row was not loaded."},
    // CAN send.
    {"ontimer off, time abc", 5, "CAN_Send_Frames.xml", snd_file(snd({{"Time", "abc"}})), ""},
    {"ontimer on, time abc", 5, "CAN_Send_Frames.xml",
     snd_file(snd({{"OnTimer", "Y"}, {"Time", "abc"}})),
     "Error row 1!! Time must be between 0 and 100000000 milliseconds"},
    {"send cob", 5, "CAN_Send_Frames.xml", snd_file(snd({{"COBID", "-1"}})),
     "Error row 1!! CobID must be between 0 and 2047"},
    {"send byte1", 5, "CAN_Send_Frames.xml", snd_file(snd({{"Byte1", "2000"}})),
     "Error row 1!! Byte1 must be between 0 and 1438 or None"},
    {"old send file", 5, "CAN_Send_Frames.xml",
     snd_file(snd({{"OnChange", kAbsent},
                   {"OnTimer", kAbsent},
                   {"OnCMD", kAbsent},
                   {"Time", kAbsent},
                   {"CAN_Type", kAbsent}})),
     ""},
    // SDO server.
    {"valid server", 6, "SDO_Server_CANopen.xml", server(srv(), srv()), ""},
    {"server index 8191", 6, "SDO_Server_CANopen.xml", server(srv({{"Index", "8191"}})),
     "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
    {"server subindex", 6, "SDO_Server_CANopen.xml", server("", srv({{"SubIndex", "256"}})),
     "Error row 1!! [SDO in Write] SubIndex must be between 0x00 and 0xFE"},
    {"server nbyte 3", 6, "SDO_Server_CANopen.xml", server(srv({{"NByte", "3"}})),
     "Error row 1!! [SDO in Read] N Byte must be 1 or 2 or 4"},
    {"server nbyte 2 checks two", 6, "SDO_Server_CANopen.xml",
     server(srv({{"Address_B3", "x"}, {"Address_B4", "9999"}})), ""},
    {"server address2", 6, "SDO_Server_CANopen.xml", server(srv({{"Address_B2", "1439"}})),
     "Error row 1!! [SDO in Read] Address Byte2 must be between 0 and 1438"},
    {"server address4 of 4 bytes", 6, "SDO_Server_CANopen.xml",
     server("", srv() + srv({{"NByte", "4"}, {"Address_B3", "1"}})),
     // The fourth address is empty: required, not out of range.
     "Error row 2!! Add Byte4 is required: the cell is empty"},
    {"server missing attribute", 6, "SDO_Server_CANopen.xml",
     server(srv() + srv({{"Mnemonic", kAbsent}})),
     "LOAD ERROR row 2: Error loading \"SDO_Server_CANopen.xml\": row 2 of SDO_Read has "
     "no \"Mnemonic\" attribute. Loading stopped there; rows 1 to 1 are loaded."},
    {"server 501 rows", 6, "SDO_Server_CANopen.xml", server(rows(501, srv())),
     "\"SDO_Server_CANopen.xml\" of SDO_Read holds more rows than the table's 500: 1 row was not "
     "loaded."},
    // SDO client.
    {"valid client", 6, "SDO_Client_CANopen.xml", client(cli_r(), cli_w()), ""},
    {"client device 0", 6, "SDO_Client_CANopen.xml", client(cli_r({{"Device_ID", "0"}})),
     "Error row 1!! [SDO Read] Device ID must be between 1 and 127"},
    {"client index", 6, "SDO_Client_CANopen.xml", client(cli_r({{"Index", "0xFFF"}})),
     "Error row 1!! [SDO Read] Index must be between 0x1000 and 0xFFFF"},
    {"client read poll 0", 6, "SDO_Client_CANopen.xml", client(cli_r({{"Poll_Time", "0"}})),
     "Error row 1!! [SDO Read] Poll Time must be between 1 and 100000000"},
    {"client write poll 0", 6, "SDO_Client_CANopen.xml", client("", cli_w({{"Poll_Time", "0"}})),
     ""},
    {"client write address", 6, "SDO_Client_CANopen.xml", client("", cli_w({{"Address_B3", ""}})),
     "Error row 1!! Add Byte3 is required: the cell is empty"},
    {"client missing on change", 6, "SDO_Client_CANopen.xml",
     client(cli_r(), cli_w({{"On_Change", kAbsent}})),
     "LOAD ERROR row 1: Error loading \"SDO_Client_CANopen.xml\": row 1 of SDO_Write has "
     "no \"On_Change\" attribute. Loading stopped there; no row is loaded."},
    // PDO.
    {"valid pdo", 6, "PDO_CANopen.xml", pdo(rpdo(), tpdo()), ""},
    {"pdo dimension 3, B4 9999", 6, "PDO_CANopen.xml", pdo(rpdo({{"Address_B4", "9999"}})), ""},
    {"pdo B3 6000", 6, "PDO_CANopen.xml", pdo(rpdo({{"Address_B3", "6000"}})),
     "Error row 1!! [Receive PDO] Address Byte3 must be between 0 and 5999"},
    {"pdo cob 0x800", 6, "PDO_CANopen.xml", pdo("", tpdo({{"COB-ID", "0x800"}})),
     "Error row 1!! [Transmit PDO] COB-ID must be between 0x000 and 0x7FF"},
    {"pdo dimension 0", 6, "PDO_CANopen.xml", pdo(rpdo({{"Dimension", "0"}})),
     "Error row 1!! [Receive PDO] Dimension must be between 1 and 8"},
    {"pdo timeout", 6, "PDO_CANopen.xml", pdo(rpdo({{"TimeOut", "65536"}})),
     "Error row 1!! [Receive PDO] TimeOut must be between 0 and 65535"},
    {"pdo send time", 6, "PDO_CANopen.xml", pdo("", tpdo({{"Send_Time", "-5"}})),
     "Error row 1!! [Transmit PDO] Send Time must be between 0 and 100000000"},
    {"pdo 31 rows", 6, "PDO_CANopen.xml", pdo("", rows(31, tpdo())),
     "\"PDO_CANopen.xml\" of Transmit_PDO holds more rows than the table's 30: 1 row was not "
     "loaded."},
};

class CanCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(CanCheck, FirstFaultOfTheFolder) {
    const CheckCase& c = GetParam();
    TempDir dir;
    write_text(dir / c.file, c.content);
    const auto findings = check_configuration(c.variant, dir.path());
    if (c.expected.empty()) {
        EXPECT_TRUE(findings.empty()) << findings.front().render(TextTable());
        return;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].file, c.file);
    EXPECT_EQ(findings[0].render(TextTable()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, CanCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(CanCheckOrder, FilesInStepOrder) {
    std::vector<std::string> five, six;
    for (const CheckedFile* f : checked_files_of(5)) five.emplace_back(f->file);
    for (const CheckedFile* f : checked_files_of(6)) six.emplace_back(f->file);
    EXPECT_EQ(five, (std::vector<std::string>{"ParGen.xml", "KNX_SetAccess.xml",
                                              "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"}));
    EXPECT_EQ(six,
              (std::vector<std::string>{"ParGen.xml", "KNX_SetAccess.xml", "SDO_Server_CANopen.xml",
                                        "SDO_Client_CANopen.xml", "PDO_CANopen.xml"}));
}

TEST(CanFrameTable, SubstitutesOfMissingAttributes) {
    TempDir dir;
    write_text(dir / "s.xml", snd_file("<row COBID=\"1\"/><row COBID=\"2\" OnTimer=\"Y\"/>"));
    CanFrameTable send(true);
    const TableLoad loaded = send.load(dir / "s.xml");
    EXPECT_FALSE(loaded.has_message());
    using namespace can;
    for (int r : {1, 2}) {
        EXPECT_EQ(send.grid.cell(r, SEnable), "Y");
        EXPECT_EQ(send.grid.cell(r, SType), "2.0A (11 bits)");
        EXPECT_EQ(send.grid.cell(r, SOnChange), "Y");
        EXPECT_EQ(send.grid.cell(r, SOnCMD), "N");
        EXPECT_EQ(send.grid.cell(r, SByte1), "");
    }
    EXPECT_EQ(send.grid.cell(1, SOnTimer), "N");
    EXPECT_EQ(send.grid.cell(1, STime), "");
    EXPECT_EQ(send.grid.cell(2, STime), "0");

    write_text(dir / "r.xml", rec_file("<row COBID=\"1\" CAN_Type=\"2.0A (11 bits)\"/>"));
    CanFrameTable receive(false);
    receive.load(dir / "r.xml");
    EXPECT_EQ(receive.grid.cell(1, REnable), "Y");
    EXPECT_EQ(receive.grid.cell(1, RTimeOut), "0");
    EXPECT_EQ(receive.grid.cell(1, RDim), "");
    EXPECT_EQ(receive.grid.cell(2, REnable), "Y");  // the reset state
    EXPECT_EQ(receive.grid.cell(2, RCobID), "");
}

TEST(CanFrameTable, SavedFileKeepsCellsAndAttributeOrder) {
    TempDir dir;
    CanFrameTable send(true);
    send.grid.set(1, can::SCobID, " 0x10");
    send.grid.set(1, can::SMnemonic, "a&b");
    const std::string path = (dir / "CAN_Send_Frames.xml").string();
    ASSERT_TRUE(send.save(path, "1.101"));
    EXPECT_EQ(read_text(path),
              "<Transmit_Frames>\n"
              "  <row Enable=\"Y\" COBID=\" 0x10\" CAN_Type=\"\" Dim=\"\" OnChange=\"\" OnCMD=\"\" "
              "OnTimer=\"\" Time=\"\" Byte1=\"\" Byte2=\"\" Byte3=\"\" Byte4=\"\" Byte5=\"\" "
              "Byte6=\"\" Byte7=\"\" Byte8=\"\" Mnemonic=\"a&amp;b\" />\n"
              "</Transmit_Frames>\n"
              "<!--SW_VERSION = 1.101-->\n");
}

TEST(CanopenTables, RowsBeforeAMissingAttributeStay) {
    TempDir dir;
    write_text(dir / "p.xml", pdo(rpdo() + rpdo({{"TimeOut", kAbsent}}) + rpdo(), tpdo()));
    CanopenTables tables(CanopenFile::Pdo);
    const TableLoad loaded = tables.load(dir / "p.xml");
    EXPECT_EQ(loaded.stopped_row, 2);
    EXPECT_EQ(loaded.missing_attribute, "TimeOut");
    EXPECT_EQ(tables.grid[0].cell(1, 1), "0x181");
    EXPECT_EQ(tables.grid[0].cell(2, 1), "");
    EXPECT_EQ(tables.grid[1].cell(1, 1), "");  // the second section is not read
}

TEST(CanopenTables, SaveWritesBothSectionsInOrder) {
    TempDir dir;
    CanopenTables tables(CanopenFile::SdoClient);
    tables.grid[1].set(1, 1, "7");
    const std::string path = (dir / "c.xml").string();
    ASSERT_TRUE(tables.save(path));
    EXPECT_EQ(read_text(path),
              "<SDO_Client_CANopen>\n"
              "  <SDO_Read />\n"
              "  <SDO_Write>\n"
              "    <row Device_ID=\"7\" Index=\"\" SubIndex=\"\" NByte=\"\" Poll_Time=\"\" "
              "On_Change=\"\" Address_B1=\"\" Address_B2=\"\" Address_B3=\"\" Address_B4=\"\" "
              "Mnemonic=\"\" />\n"
              "  </SDO_Write>\n"
              "</SDO_Client_CANopen>\n"
              "<!--SW_VERSION = 1.000-->\n");
}

}  // namespace
}  // namespace vireon
