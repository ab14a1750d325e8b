// The exchange-memory map, the warnings of the check and the refused
// CANopen object entry on two rows.
#include "compiler/memory_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "can/can_fixture.h"
#include "compiler/can_records.h"
#include "compiler/canopen_tables.h"
#include "compiler/compile.h"
#include "compiler/compiler_test_util.h"
#include "compiler/config_warnings.h"
#include "compiler/frame_records.h"
#include "compiler/knx_records.h"
#include "compiler/mbus_image.h"
#include "compiler/modbus_records.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "core/xml_io.h"
#include "editors/frame_tables.h"
#include "editors/pargen.h"

namespace vireon {
namespace {

using namespace test;
using Files = std::vector<std::pair<std::string, std::string>>;

void write_files(const TempDir& dir, const Files& files) {
    for (const auto& [name, content] : files) write_text(dir / name, content);
}

// "file: text" of every finding of one severity.
std::vector<std::string> findings(int variant, const TempDir& dir, Severity severity) {
    std::vector<std::string> out;
    const TextTable texts;
    for (const FileFinding& f :
         check_configuration(variant, dir.path(), CheckFindings::ErrorsAndWarnings)) {
        if (f.severity == severity) out.push_back(std::string(f.file) + ": " + f.render(texts));
    }
    return out;
}

std::string modbus_row(const Row& overrides) {
    Row row{{"Enable", "Y"},    {"Slave_ID", "1"}, {"Type", "HOLDING REGISTER"},
            {"Address", "100"}, {"NPoint", "2"},   {"PollTime", "1000"},
            {"MaxError", "0"},  {"Position", "0"}, {"Bit", "0"},
            {"Swap", "N"},      {"OnChange", "N"}, {"OnCMD", "N"},
            {"UseFC1516", "N"}, {"Mnemonic", ""}};
    for (const auto& [k, v] : overrides) row[k] = v;
    std::string xml = "<row";
    for (const auto& [k, v] : row) xml += " " + k + "=\"" + v + "\"";
    return xml + "/>";
}

std::string modbus_file(const std::string& read, const std::string& write = "",
                        const char* root = "EtherNetIP_to_Modbus") {
    return "<" + std::string(root) + "><Modbus_Read>" + read + "</Modbus_Read><Modbus_Write>" +
           write + "</Modbus_Write></" + root + ">";
}

std::string net_file(const std::vector<std::string>& ids) {
    std::string xml = "<DNET_Net>";
    for (const std::string& id : ids)
        xml += "<row ID=\"" + id + "\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/>";
    return xml + "</DNET_Net>";
}

// One slave per entry: its input byte's and output byte's offsets.
std::string offset_file(const std::vector<std::pair<std::string, std::string>>& slaves) {
    std::string xml = "<Define_Offset>";
    for (const auto& [in, out] : slaves) {
        xml += "<Nodo_DNET><ByteIN><row Offset=\"" + in + "\" Mnemonic=\"\"/></ByteIN>";
        xml += "<ByteOUT><row Offset=\"" + out + "\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>";
    }
    return xml + "</Define_Offset>";
}

std::string nmea_rec_row(const char* pgn, const char* tp, const char* fp) {
    return "<row PGN=\"" + std::string(pgn) + "\" SA=\"1\" TP=\"" + tp + "\" FP=\"" + fp +
           "\" TP_Start=\"0\" TP_NByte=\"8\" Delete=\"N\" Mnemonic=\"\"/>";
}

// A received J1939 frame of PGN 65262 on data page `dp`; `erase` (the Delete
// box) tells rows of one key apart so that they are no identical rows.
std::string j1939_rec_row(const char* dp, const char* erase) {
    return "<row DP=\"" + std::string(dp) +
           "\" PGN=\"65262\" SA=\"1\" TP=\"N\" TP_Start=\"\" TP_NByte=\"\" Delete=\"" + erase +
           "\"/>";
}
std::string j1939_send_row() {
    return "<row Priority=\"6\" DP=\"0\" PGN=\"65263\" SA=\"33\" TP_NByte=\"3\"/>";
}

std::string frames_file(FrameKind kind, const std::string& rows) {
    const std::string root(frame_info(kind).root);
    return "<" + root + ">" + rows + "</" + root + ">";
}

std::string pdo_file(const std::string& receive, const std::string& transmit = "") {
    return canopen_file("PDO_CANopen", "Receive_PDO", receive, "Transmit_PDO", transmit);
}
std::string server_file(const std::string& read, const std::string& write = "") {
    return canopen_file("SDO_Server_CANopen", "SDO_Read", read, "SDO_Write", write);
}
std::string client_file(const std::string& read, const std::string& write = "") {
    return canopen_file("SDO_Client_CANopen", "SDO_Read", read, "SDO_Write", write);
}

struct WarningCase {
    const char* name;
    int variant;
    Files files;
    std::vector<std::string> expected;  // empty: a configuration without warnings
};

// A KNX read that fills the bytes a field row sends, so the clean cases
// leave no byte sent unfilled.
const std::string kKnxRead0 = knx_file({{{"APCI", "Read"}, {"Length", "2"}}});

TEST(ConfigurationWarnings, ContradictionsAndTheirCleanCounterparts) {
    const std::string ga_read = knx_row({{"APCI", "Read"}, {"Position", "0"}, {"Length", "2"}});
    const WarningCase cases[] = {
        // DeviceNet.
        {"same MAC ID on two slaves",
         7,
         {{"DNETM_Net.xml", net_file({"5", "5"})}},
         {"DNETM_Net.xml: The same key twice: MAC ID 5: DNET_Net row 1 and DNET_Net row 2"}},
        {"different MAC IDs", 7, {{"DNETM_Net.xml", net_file({"5", "6"})}}, {}},
        {"two input bytes to offset 0",
         7,
         {{"DNETM_Net.xml", net_file({"5", "6"})},
          {"DNETM_DefOff.xml", offset_file({{"0", "None"}, {"0", "None"}})}},
         {"DNETM_DefOff.xml: Two rows fill the same bytes: slave 1 input byte 1 and slave 2 "
          "input byte 1, bytes 0"}},
        {"input bytes apart",
         7,
         {{"DNETM_Net.xml", net_file({"5", "6"})},
          {"DNETM_DefOff.xml", offset_file({{"0", "None"}, {"1", "None"}})}},
         {}},
        // CANopen.
        {"two receive PDOs with one COB-ID",
         6,
         {{"PDO_CANopen.xml", pdo_file(xml_row(pdo_row(false), {{"COB-ID", "0x205"}}) +
                                       xml_row(pdo_row(false), {{"COB-ID", "0x205"},
                                                                {"Address_B1", "200"},
                                                                {"Address_B2", "201"},
                                                                {"Address_B3", "202"}}))}},
         {"PDO_CANopen.xml: The same key twice: COB-ID 0x205: Receive_PDO row 1 and "
          "Receive_PDO row 2"}},
        {"receive PDOs with their own COB-IDs",
         6,
         {{"PDO_CANopen.xml", pdo_file(xml_row(pdo_row(false), {{"COB-ID", "0x205"}}) +
                                       xml_row(pdo_row(false), {{"COB-ID", "0x206"},
                                                                {"Address_B1", "200"},
                                                                {"Address_B2", "201"},
                                                                {"Address_B3", "202"}}))}},
         {}},
        {"SDO client polls the gateway's own node",
         6,
         {{"ParGen.xml", pargen({{"CANopen_IDDev", "5"}})},
          {"SDO_Client_CANopen.xml", client_file(xml_row(sdo_client_row(false)))}},
         {"SDO_Client_CANopen.xml: The SDO client addresses the gateway's own node ID 5: "
          "SDO_Read row 1"}},
        {"SDO client polls another node",
         6,
         {{"ParGen.xml", pargen({{"CANopen_IDDev", "6"}})},
          {"SDO_Client_CANopen.xml", client_file(xml_row(sdo_client_row(false)))}},
         {}},
        {"SDO client read fills the bytes an SDO server write fills",
         6,
         {{"SDO_Server_CANopen.xml", server_file("", xml_row(sdo_server_row()))},
          {"SDO_Client_CANopen.xml",
           client_file(xml_row(sdo_client_row(false), {{"Address_B1", "10"},
                                                       {"Address_B2", "11"},
                                                       {"Address_B3", "12"},
                                                       {"Address_B4", "13"}}))}},
         {"SDO_Client_CANopen.xml: Two rows fill the same bytes: SDO_Server_CANopen.xml SDO_Write "
          "row 1 byte 1 and SDO_Read row 1 byte 1, bytes 10..11"}},
        // CAN.
        {"receive COB-ID twice with different lengths",
         5,
         {{"CAN_Rec_Frames.xml",
           can_file(
               "Receive_Frames",
               xml_row(can_receive_row(), {{"COBID", "123"}}) +
                   xml_row(can_receive_row(), {{"COBID", "123"}, {"Dim", "1"}, {"Byte1", "20"}}))}},
         {"CAN_Rec_Frames.xml: The same key twice: COB-ID 123: Receive_Frames row 1 and "
          "Receive_Frames row 2"}},
        {"one COB-ID as 11-bit and as 29-bit frame",
         5,
         {{"CAN_Rec_Frames.xml",
           can_file("Receive_Frames",
                    xml_row(can_receive_row(), {{"COBID", "123"}}) +
                        xml_row(can_receive_row(), {{"COBID", "123"},
                                                    {"CAN_Type", "2.0B (29 bits)"},
                                                    {"Byte1", "20"},
                                                    {"Byte2", "21"}}))}},
         {}},
        {"KNX write sends bytes no frame fills",
         5,
         {{"KNX_SetAccess.xml", knx_file({{{"Position", "50"}, {"Length", "2"}}})},
          {"CAN_Rec_Frames.xml", can_file("Receive_Frames", xml_row(can_receive_row()))}},
         {"KNX_SetAccess.xml: Bytes sent that no row fills: KNX_in_Write row 1, bytes 50..51"}},
        {"KNX write sends what a frame fills",
         5,
         {{"KNX_SetAccess.xml", knx_file({{{"Position", "10"}, {"Length", "2"}}})},
          {"CAN_Rec_Frames.xml", can_file("Receive_Frames", xml_row(can_receive_row()))}},
         {}},
        // Modbus.
        {"identical read row twice",
         1,
         {{"ModbusM_SetAccess.xml", modbus_file(modbus_row({}) + modbus_row({}))}},
         {"ModbusM_SetAccess.xml: The same row twice: Modbus_Read row 1 and Modbus_Read row 2",
          "ModbusM_SetAccess.xml: Two rows fill the same bytes: Modbus_Read row 1 and "
          "Modbus_Read row 2, bytes 0..3"}},
        {"read rows overlapping",
         1,
         {{"ModbusM_SetAccess.xml",
           modbus_file(modbus_row({}) + modbus_row({{"Address", "7"}, {"Position", "2"}}))}},
         {"ModbusM_SetAccess.xml: Two rows fill the same bytes: Modbus_Read row 1 and "
          "Modbus_Read row 2, bytes 2..3"}},
        {"same slave, function and address at another place",
         1,
         {{"ModbusM_SetAccess.xml",
           modbus_file(modbus_row({}) + modbus_row({{"Position", "4"}, {"NPoint", "1"}}))}},
         {"ModbusM_SetAccess.xml: The same key twice: Slave ID 1, function HOLDING REGISTER, "
          "address 100: Modbus_Read row 1 and Modbus_Read row 2"}},
        {"read rows side by side",
         1,
         {{"ModbusM_SetAccess.xml",
           modbus_file(modbus_row({}) + modbus_row({{"Address", "7"}, {"Position", "4"}}))}},
         {}},
        {"coil bits side by side in one byte",
         1,
         {{"ModbusM_SetAccess.xml",
           modbus_file(
               modbus_row({{"Type", "COIL STATUS"}, {"NPoint", "3"}}) +
               modbus_row(
                   {{"Type", "COIL STATUS"}, {"NPoint", "5"}, {"Bit", "3"}, {"Address", "7"}}))}},
         {}},
        {"coil bits on one bit",
         1,
         {{"ModbusM_SetAccess.xml",
           modbus_file(
               modbus_row({{"Type", "COIL STATUS"}, {"NPoint", "4"}}) +
               modbus_row(
                   {{"Type", "COIL STATUS"}, {"NPoint", "5"}, {"Bit", "3"}, {"Address", "7"}}))}},
         {"ModbusM_SetAccess.xml: Two rows fill the same bits: Modbus_Read row 1 and "
          "Modbus_Read row 2, bits 0.3"}},
        {"Modbus write sends what KNX fills",
         1,
         {{"KNX_SetAccess.xml", kKnxRead0},
          {"ModbusM_SetAccess.xml", modbus_file("", modbus_row({{"NPoint", "1"}}))}},
         {}},
        {"Modbus write sends what nothing fills",
         1,
         {{"KNX_SetAccess.xml", knx_file({{{"APCI", "Read"}, {"Position", "100"}}})},
          {"ModbusM_SetAccess.xml", modbus_file("", modbus_row({{"NPoint", "1"}}))}},
         {"ModbusM_SetAccess.xml: Bytes sent that no row fills: Modbus_Write row 1, bytes 0..1"}},
        {"Modbus write while KNX fills nothing yet",
         1,
         {{"ModbusM_SetAccess.xml", modbus_file("", modbus_row({{"NPoint", "1"}}))}},
         {}},
        {"KNX write filled only by a KNX read",
         1,
         {{"KNX_SetAccess.xml", knx_file({{{"APCI", "Read"}, {"Length", "2"}},
                                          {{"Destination_Address", "1/1/2"}, {"Length", "2"}}})},
          {"ModbusM_SetAccess.xml", modbus_file(modbus_row({{"Position", "100"}}))}},
         {"KNX_SetAccess.xml: Bytes sent that no row fills: KNX_in_Write row 2, bytes 0..1"}},
        {"KNX write filled by a Modbus read",
         1,
         {{"KNX_SetAccess.xml", knx_file({{{"APCI", "Read"}, {"Position", "100"}, {"Length", "2"}},
                                          {{"Destination_Address", "1/1/2"}, {"Length", "2"}}})},
          {"ModbusM_SetAccess.xml", modbus_file(modbus_row({}))}},
         {}},
        {"TCP port 0",
         3,
         {{"ModbusTCPM_SetAccess.xml",
           modbus_file(modbus_row({{"IP_Address", "10.0.0.2"}, {"Port", "0"}}), "",
                       "PROFINET_Master_to_Modbus_TCP_Master")}},
         {"ModbusTCPM_SetAccess.xml: TCP port 0: Modbus_Read row 1"}},
        {"TCP port 502",
         3,
         {{"ModbusTCPM_SetAccess.xml",
           modbus_file(modbus_row({{"IP_Address", "10.0.0.2"}, {"Port", "502"}}), "",
                       "PROFINET_Master_to_Modbus_TCP_Master")}},
         {}},
        // NMEA 2000.
        {"Transport Protocol and Fast Packet both ticked",
         25,
         {{"NMEA_Rec_Frames.xml",
           frames_file(FrameKind::NmeaReceive, nmea_rec_row("127250", "Y", "Y"))}},
         {"NMEA_Rec_Frames.xml: Transport Protocol and Fast Packet both ticked: Receive row 1"}},
        {"Fast Packet alone",
         25,
         {{"NMEA_Rec_Frames.xml",
           frames_file(FrameKind::NmeaReceive, nmea_rec_row("127250", "N", "Y"))}},
         {}},
        {"PGN and source address twice",
         25,
         {{"NMEA_Rec_Frames.xml",
           frames_file(FrameKind::NmeaReceive,
                       nmea_rec_row("127250", "N", "Y") + nmea_rec_row("127250", "N", "N"))}},
         {"NMEA_Rec_Frames.xml: The same key twice: PGN 127250, source address 1: Receive row 1 "
          "and Receive row 2"}},
        // J1939.
        {"transmit frame filled only by a receive frame",
         9,
         {{"KNX_SetAccess.xml", knx_file({{{"APCI", "Read"}, {"Position", "100"}}})},
          {"J1939_Rec_Frames.xml", frames_file(FrameKind::J1939Receive, j1939_rec_row("0", "N"))},
          {"J1939_Send_Frames.xml", frames_file(FrameKind::J1939Transmit, j1939_send_row())}},
         {"J1939_Send_Frames.xml: Bytes sent that no row fills: Transmit row 1, bytes 0..2"}},
        {"transmit frame filled by a KNX read",
         9,
         {{"KNX_SetAccess.xml", knx_file({{{"APCI", "Read"}, {"Length", "3"}}})},
          {"J1939_Rec_Frames.xml", frames_file(FrameKind::J1939Receive, j1939_rec_row("0", "N"))},
          {"J1939_Send_Frames.xml", frames_file(FrameKind::J1939Transmit, j1939_send_row())}},
         {}},
        {"J1939 PGN and source address twice on one data page",
         9,
         {{"J1939_Rec_Frames.xml", frames_file(FrameKind::J1939Receive,
                                               j1939_rec_row("1", "N") + j1939_rec_row("1", "Y"))}},
         {"J1939_Rec_Frames.xml: The same key twice: PGN 65262, source address 1 DP 1: Receive "
          "row 1 and Receive row 2"}},
        {"J1939 PGN and source address on data pages 0 and 1",
         9,
         {{"J1939_Rec_Frames.xml", frames_file(FrameKind::J1939Receive,
                                               j1939_rec_row("0", "N") + j1939_rec_row("1", "N"))}},
         {}},
        // PROFINET and the parameters.
        {"PROFINET station name with upper case and _",
         12,
         {{"ParGen.xml", pargen({{"PROFINET_NAME_STA", "Gateway_1"}})}},
         {"ParGen.xml: The PROFINET name of station breaks the naming rule (lower-case letters, "
          "digits, \"-\" and \".\"; labels of at most 63 characters, at most 240 in all; not "
          "\"port-xyz\" nor an IP address): \"Gateway_1\""}},
        {"PROFINET station name by the rule",
         12,
         {{"ParGen.xml", pargen({{"PROFINET_NAME_STA", "gateway-1.hall"}})}},
         {}},
        {"the SNMP name of variant 15 is no station name",
         15,
         {{"ParGen.xml", pargen({{"PROFINET_NAME_STA", "Gateway_1"}})}},
         {}},
        {"parameter TCP port 0",
         4,
         {{"ParGen.xml", pargen({{"Modbus_TCP_Slave_Port", "0"}})}},
         {"ParGen.xml: TCP port 0: Modbus_TCP_Slave_Port"}},
        // KNX.
        {"group address and direction twice with different lengths",
         13,
         {{"KNX_SetAccess.xml",
           knx_file({{{"Length", "2"}}, {{"Position", "4"}, {"Length", "4"}}})}},
         {"KNX_SetAccess.xml: The same key twice: group address 1/1/1 Write with different "
          "lengths: KNX_in_Write row 1 and KNX_in_Write row 2"}},
        {"one group address sent from two places of one length",
         13,
         {{"KNX_SetAccess.xml",
           knx_file({{{"Length", "2"}}, {{"Position", "4"}, {"Length", "2"}}})}},
         {}},
        {"two KNX reads into one byte",
         13,
         {{"KNX_SetAccess.xml", knx_file({{{"APCI", "Read"}, {"Destination_Address", "1/1/1"}},
                                          {{"APCI", "Read"}, {"Destination_Address", "1/1/2"}}})}},
         {"KNX_SetAccess.xml: Two rows fill the same bytes: KNX_in_Write row 1 and KNX_in_Write "
          "row 2, bytes 0"}},
        {"KNX bit reads on one bit",
         13,
         {{"KNX_SetAccess.xml",
           knx_file({{{"APCI", "Read"}, {"Bit_Mode", "2"}, {"Length", "3"}},
                     {{"APCI", "Read"}, {"Bit_Mode", "4"}, {"Destination_Address", "1/1/2"}}})}},
         {"KNX_SetAccess.xml: Two rows fill the same bits: KNX_in_Write row 1 and KNX_in_Write "
          "row 2, bits 0.4"}},
        {"KNX bit reads side by side",
         13,
         {{"KNX_SetAccess.xml",
           knx_file({{{"APCI", "Read"}, {"Bit_Mode", "2"}, {"Length", "2"}},
                     {{"APCI", "Read"}, {"Bit_Mode", "4"}, {"Destination_Address", "1/1/2"}}})}},
         {}},
        {"a KNX read and a KNX write on one byte",
         13,
         {{"KNX_SetAccess.xml",
           knx_file({{{"APCI", "Read"}}, {{"Destination_Address", "1/1/2"}}})}},
         {}},
        {"the field bus fills what KNX sends on EtherNet/IP",
         13,
         {{"KNX_SetAccess.xml", knx_file({{{"Position", "300"}}})}},
         {}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_files(dir, c.files);
        EXPECT_EQ(findings(c.variant, dir, Severity::Error), std::vector<std::string>{});
        EXPECT_EQ(findings(c.variant, dir, Severity::Warning), c.expected);
    }
}

TEST(ConfigurationWarnings, NoneOnAnEmptyConfigurationOfAnyProduct) {
    for (int code : valid_variant_codes()) {
        SCOPED_TRACE(code);
        TempDir dir;
        EXPECT_EQ(findings(code, dir, Severity::Warning), std::vector<std::string>{});
    }
}

TEST(ConfigurationWarnings, PlainCheckKeepsOnlyErrors) {
    TempDir dir;
    write_files(dir, {{"ModbusM_SetAccess.xml", modbus_file(modbus_row({}) + modbus_row({}))}});
    EXPECT_TRUE(check_configuration(1, dir.path()).empty()) << "warnings never stop a compile";
    EXPECT_TRUE(Compile_Configuration(1, dir.path()).ok());
}

TEST(ProfinetStationName, NamingRule) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"devicename1", true},
        {"gateway-1.hall-2", true},
        {std::string(63, 'a'), true},
        {std::string(64, 'a'), false},
        {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
             std::string(48, 'd'),
         true},  // 240 in all
        {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
             std::string(49, 'd'),
         false},
        {"", false},
        {"Gateway_1", false},
        {"gate way", false},
        {"-gateway", false},
        {"gateway-", false},
        {"hall..gateway", false},
        {"port-123", false},
        {"port-123-45678", false},
        {"port-12", true},
        {"port-123x", true},
        {"192.168.0.10", false},
        {"192.168.0", true},
        {"1921.168.0.10", true},
    };
    for (const auto& c : cases) EXPECT_EQ(profinet_station_name_valid(c.name), c.valid) << c.name;
}

TEST(CanopenObjectEntries, AnEntryOnTwoRowsIsRefusedWithBothRows) {
    const auto row = [](const char* index, const char* sub, const char* bytes) {
        return xml_row(sdo_server_row(), {{"Index", index},
                                          {"SubIndex", sub},
                                          {"NByte", bytes},
                                          {"Address_B1", "10"},
                                          {"Address_B2", "11"},
                                          {"Address_B3", "12"},
                                          {"Address_B4", "13"}});
    };
    const struct {
        const char* name;
        std::string file;
        std::string error;  // "": accepted
    } cases[] = {
        {"twice in one section", server_file(row("0x2000", "1", "2") + row("0x2000", "1", "2")),
         "SDO_Server_CANopen.xml: The same object entry is defined by two rows, so the device "
         "description would keep only one: SDO_Read row 1 and SDO_Read row 2: 0x2000 sub-index 1"},
        {"read and written with different sizes",
         server_file(row("0x2000", "1", "2"), row("0x2000", "1", "4")),
         "SDO_Server_CANopen.xml: The same object entry is defined by two rows, so the device "
         "description would keep only one: SDO_Read row 1 and SDO_Write row 1: 0x2000 sub-index 1"},
        {"read and written with one size: a read-write entry",
         server_file(row("0x2000", "1", "2"), row("0x2000", "1", "2")), ""},
        {"other sub-index", server_file(row("0x2000", "1", "2") + row("0x2000", "2", "2")), ""},
        {"other index", server_file(row("0x2000", "1", "2") + row("0x2001", "1", "2")), ""},
        {"hexadecimal and decimal of one index",
         server_file(row("0x2000", "1", "2") + row("8192", "1", "2")),
         "SDO_Server_CANopen.xml: The same object entry is defined by two rows, so the device "
         "description would keep only one: SDO_Read row 1 and SDO_Read row 2: 0x2000 sub-index 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / "SDO_Server_CANopen.xml", c.file);
        const auto errors = findings(6, dir, Severity::Error);
        EXPECT_EQ(errors,
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        EXPECT_EQ(Compile_Configuration(6, dir.path()).ok(), c.error.empty());
    }
}

// --- The map itself ---------------------------------------------------------

struct Span {
    std::string file;
    std::string table;
    int row, item;
    MemoryUse use;
    int start, length, first_bit, bits;
    bool operator==(const Span&) const = default;
};

std::vector<Span> spans(const MemoryMap& map) {
    std::vector<Span> out;
    for (const MemoryRange& r : map.ranges) {
        out.push_back({std::string(r.info().file), std::string(r.info().section), r.row, r.item,
                       r.use, r.start, r.length, r.first_bit, r.bit_count});
    }
    return out;
}

void PrintTo(const Span& s, std::ostream* os) {
    *os << s.file << " " << s.table << " row " << s.row << "/" << s.item
        << (s.use == MemoryUse::Fills ? " fills " : " sends ") << s.start << "+" << s.length
        << " bit " << s.first_bit << "+" << s.bits;
}

TEST(MemoryMap, RowsOfEveryKind) {
    constexpr auto F = MemoryUse::Fills;
    constexpr auto S = MemoryUse::Sends;
    const struct {
        const char* name;
        int variant;
        Files files;
        std::vector<Span> expected;
    } cases[] = {
        {"KNX byte and bit rows by APCI; disabled rows take nothing",
         13,
         {{"KNX_SetAccess.xml", knx_file({{{"APCI", "Read"}, {"Position", "3"}, {"Length", "2"}},
                                          {{"Position", "7"}, {"Bit_Mode", "5"}, {"Length", "4"}},
                                          {{"Enable", "N"}, {"Position", "9"}},
                                          {{"APCI", "0"}, {"Position", "20"}},
                                          {{"APCI", "128"}, {"Position", "21"}}})}},
         {{"KNX_SetAccess.xml", "KNX_in_Write", 1, 0, F, 3, 2, -1, 0},
          {"KNX_SetAccess.xml", "KNX_in_Write", 2, 0, S, 7, 2, 5, 4},
          {"KNX_SetAccess.xml", "KNX_in_Write", 4, 0, F, 20, 1, -1, 0},
          {"KNX_SetAccess.xml", "KNX_in_Write", 5, 0, S, 21, 1, -1, 0}}},
        {"Modbus registers and bits",
         1,
         {{"ModbusM_SetAccess.xml",
           modbus_file(
               modbus_row({{"Position", "10"}, {"NPoint", "3"}}) + modbus_row({{"Enable", "N"}}) +
                   modbus_row({{"Type", "INPUT STATUS"},
                               {"Position", "20"},
                               {"NPoint", "10"},
                               {"Bit", "7"}}),
               modbus_row({{"Type", "COIL STATUS"}, {"Position", "30"}, {"NPoint", "1"}}))}},
         {{"ModbusM_SetAccess.xml", "Modbus_Read", 1, 0, F, 10, 6, -1, 0},
          {"ModbusM_SetAccess.xml", "Modbus_Read", 3, 0, F, 20, 3, 7, 10},
          {"ModbusM_SetAccess.xml", "Modbus_Write", 1, 0, S, 30, 1, 0, 1}}},
        {"CAN bytes joined where they follow each other",
         5,
         {{"CAN_Rec_Frames.xml",
           can_file("Receive_Frames",
                    xml_row(can_receive_row(), {{"Dim", "4"}, {"Byte3", "12"}, {"Byte4", "40"}}))},
          {"CAN_Send_Frames.xml", can_file("Transmit_Frames", xml_row(can_send_row()))}},
         {{"CAN_Rec_Frames.xml", "Receive_Frames", 1, 1, F, 10, 3, -1, 0},
          {"CAN_Rec_Frames.xml", "Receive_Frames", 1, 4, F, 40, 1, -1, 0},
          {"CAN_Send_Frames.xml", "Transmit_Frames", 1, 1, S, 5, 1, -1, 0}}},
        {"CANopen directions; PDOs beyond the KNX memory",
         6,
         {{"SDO_Server_CANopen.xml",
           server_file(xml_row(sdo_server_row()),
                       xml_row(sdo_server_row(), {{"Address_B1", "1"}, {"Address_B2", "2"}}))},
          {"PDO_CANopen.xml",
           pdo_file("", xml_row(pdo_row(true), {{"Dimension", "1"}, {"Address_B1", "5999"}}))}},
         {{"SDO_Server_CANopen.xml", "SDO_Read", 1, 1, S, 10, 2, -1, 0},
          {"SDO_Server_CANopen.xml", "SDO_Write", 1, 1, F, 1, 2, -1, 0},
          {"PDO_CANopen.xml", "Transmit_PDO", 1, 1, S, 5999, 1, -1, 0}}},
        {"DeviceNet input and output bytes",
         7,
         {{"DNETM_Net.xml", net_file({"5"})}, {"DNETM_DefOff.xml", offset_file({{"8", "9"}})}},
         {{"DNETM_DefOff.xml", "Byte_IN", 1, 1, F, 8, 1, -1, 0},
          {"DNETM_DefOff.xml", "Byte_OUT", 1, 1, S, 9, 1, -1, 0}}},
        {"frames one after another from 0 in each direction",
         9,
         {{"J1939_Rec_Frames.xml",
           frames_file(FrameKind::J1939Receive,
                       "<row DP=\"0\" PGN=\"65262\" SA=\"1\" TP=\"N\" TP_Start=\"\" TP_NByte=\"\"/>"
                       "<row DP=\"0\" PGN=\"65263\" SA=\"1\" TP=\"Y\" TP_Start=\"0\" "
                       "TP_NByte=\"20\"/>")},
          {"J1939_Send_Frames.xml",
           frames_file(FrameKind::J1939Transmit,
                       "<row Priority=\"6\" DP=\"0\" PGN=\"65262\" SA=\"33\" TP_NByte=\"3\"/>")}},
         {{"J1939_Rec_Frames.xml", "Receive", 1, 0, F, 0, 8, -1, 0},
          {"J1939_Rec_Frames.xml", "Receive", 2, 0, F, 8, 20, -1, 0},
          {"J1939_Send_Frames.xml", "Transmit", 1, 0, S, 0, 3, -1, 0}}},
        {"DMX line sends every channel with direction OUT",
         11,
         {{"ParGen.xml", pargen({{"DMX_DMX", "1"}, {"DMX_Num_Channels", "24"}})}},
         {{"DMX_Default_Values.xml", "DMX", 0, 0, S, 0, 24, -1, 0}}},
        {"DMX line fills every channel with direction IN",
         11,
         {{"ParGen.xml", pargen({{"DMX_DMX", "0"}, {"DMX_Num_Channels", "24"}})}},
         {{"DMX_Default_Values.xml", "DMX", 0, 0, F, 0, 24, -1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_files(dir, c.files);
        ASSERT_EQ(findings(c.variant, dir, Severity::Error), std::vector<std::string>{});
        EXPECT_EQ(spans(build_memory_map(c.variant, dir.path())), c.expected);
    }
}

TEST(MemoryMap, SizesAndAreaLimits) {
    const struct {
        int variant;
        std::map<std::string, std::string> pargen;
        int size, read_limit, write_limit;
    } cases[] = {
        {13, {}, 1439, 496, 496},
        {13, {{"EtherNetIP_NB_IN", "10"}, {"EtherNetIP_NB_OUT", "20"}}, 1439, 10, 20},
        {12, {{"PROFINET_NB_IN", "100"}, {"PROFINET_NB_OUT", "200"}}, 1438, 200, 100},
        {8, {}, 455, 0, 0},
        {1, {}, 1439, 0, 0},
        {6, {}, 6000, 0, 0},
        {14, {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        TempDir dir;
        if (!c.pargen.empty()) write_text(dir / "ParGen.xml", pargen(c.pargen));
        const MemoryMap map = build_memory_map(c.variant, dir.path());
        EXPECT_EQ(map.size, c.size);
        EXPECT_EQ(map.read_limit, c.read_limit);
        EXPECT_EQ(map.write_limit, c.write_limit);
    }
}

TEST(MemoryMap, MBusValuesWhereTheCompilerPlacesThem) {
    TempDir dir;
    ParSet parameters(10);
    parameters.set("MBus_Options_Wire_Present", "1");
    ASSERT_TRUE(save_pargen(parameters, dir / "ParGen.xml").ok);
    // Meter 1 publishes its state and number; meter 2 has no enabled value
    // and takes no memory; meter 3's first value is disabled.
    const std::string value = "<Var Enable=\"1\" Type=\"0\" Fun_Field=\"0\" Dim=\"1\"/>";
    write_text(dir / "M_Bus.xml",
               "<M-Bus_Network>"
               "<Node Enable_Node=\"1\" MBus_Type=\"1\" ID_Primary=\"1\" Node_State=\"1\" "
               "Ident_Num=\"1\">" +
                   value + value +
                   "</Node>"
                   "<Node Enable_Node=\"1\" MBus_Type=\"1\" ID_Primary=\"2\"><Var Enable=\"0\"/>"
                   "</Node>"
                   "<Node Enable_Node=\"1\" MBus_Type=\"1\" ID_Primary=\"3\"><Var Enable=\"0\"/>" +
                   value + "</Node></M-Bus_Network>");
    constexpr auto F = MemoryUse::Fills;
    const std::vector<Span> expected{{"M_Bus.xml", "M-Bus_Network", 1, -1, F, 0, 1, -1, 0},
                                     {"M_Bus.xml", "M-Bus_Network", 1, -2, F, 1, 4, -1, 0},
                                     {"M_Bus.xml", "M-Bus_Network", 1, 1, F, 5, 2, -1, 0},
                                     {"M_Bus.xml", "M-Bus_Network", 1, 2, F, 7, 2, -1, 0},
                                     {"M_Bus.xml", "M-Bus_Network", 3, 2, F, 9, 2, -1, 0}};
    EXPECT_EQ(spans(build_memory_map(10, dir.path())), expected);
}

// --- The map agrees with the compiled image ---------------------------------

bool is_mbus_variant(int variant) {
    return variant == 10 || variant == 1010;
}

// A configuration with rows of every table of the product, drawn at random
// within what the checks accept.
class Generator {
  public:
    Generator(int variant, unsigned seed) : variant_(variant), random_(seed) {}

    Files files(int memory, int read_limit, int write_limit) {
        Files out;
        std::vector<Row> knx;
        for (int i = 0; i < 60; ++i) {
            const bool read = pick(0, 1) == 1;
            int limit = memory;
            if (read_limit > 0) limit = read ? read_limit : write_limit;
            const bool bits = pick(0, 3) == 0;
            const int length = bits ? pick(1, 12) : pick(1, 4);
            const int first_bit = bits ? pick(0, 7) : -1;
            const int bytes = bits ? (length + first_bit + 7) / 8 : length;
            knx.push_back(
                {{"Enable", pick(0, 9) == 0 ? "N" : "Y"},
                 {"APCI", read ? "Read" : "Write"},
                 {"Destination_Address", "1/1/" + std::to_string(i)},
                 {"Position", std::to_string(pick(0, std::min(limit, memory - bytes) - 1))},
                 {"Bit_Mode", bits ? std::to_string(first_bit) : "NO"},
                 {"Length", std::to_string(length)}});
        }
        out.push_back({"KNX_SetAccess.xml", knx_file(knx)});
        if (variant_ == 1 || variant_ == 1001 || variant_ == 3 || variant_ == 1003) {
            const bool tcp = variant_ == 3 || variant_ == 1003;
            std::string read, write;
            for (int i = 0; i < 40; ++i) {
                const bool w = i % 2 == 1;
                const bool bits = pick(0, 2) == 0;
                const int points = bits ? pick(1, 30) : pick(1, 10);
                const int bit = bits ? pick(0, 7) : 0;
                Row r{{"Type", bits ? "COIL STATUS" : "HOLDING REGISTER"},
                      {"NPoint", std::to_string(points)},
                      {"Bit", std::to_string(bit)},
                      {"Address", std::to_string(i)},
                      {"Enable", pick(0, 9) == 0 ? "N" : "Y"},
                      {"Position", std::to_string(pick(0, 1300))}};
                if (tcp) {
                    r["IP_Address"] = "10.0.0." + std::to_string(pick(1, 200));
                    r["Port"] = "502";
                }
                (w ? write : read) += modbus_row(r);
            }
            out.push_back({tcp ? "ModbusTCPM_SetAccess.xml" : "ModbusM_SetAccess.xml",
                           modbus_file(read, write,
                                       tcp ? "PROFINET_Master_to_Modbus_TCP_Master"
                                           : "EtherNetIP_to_Modbus")});
        }
        if (variant_ == 5) {
            for (int send = 0; send < 2; ++send) {
                std::string rows;
                for (int i = 0; i < 30; ++i) {
                    Changes c{{"COBID", std::to_string(100 + i)},
                              {"Dim", std::to_string(pick(1, 8))},
                              {"Enable", pick(0, 9) == 0 ? "N" : "Y"}};
                    for (int k = 1; k <= 8; ++k)
                        c["Byte" + std::to_string(k)] =
                            pick(0, 5) == 0 ? "None" : std::to_string(pick(0, 1438));
                    rows += xml_row(send ? can_send_row() : can_receive_row(), c);
                }
                out.push_back({send ? "CAN_Send_Frames.xml" : "CAN_Rec_Frames.xml",
                               can_file(send ? "Transmit_Frames" : "Receive_Frames", rows)});
            }
        }
        if (variant_ == 6) {
            std::string server_rows[2], client_rows[2], pdo_rows[2];
            for (int s = 0; s < 2; ++s) {
                for (int i = 0; i < 20; ++i) {
                    const int bytes = std::array{1, 2, 4}[std::size_t(pick(0, 2))];
                    Changes c{{"Index", std::to_string(0x2000 + s * 0x100 + i)},
                              {"NByte", std::to_string(bytes)}};
                    for (int k = 1; k <= 4; ++k)
                        c["Address_B" + std::to_string(k)] = std::to_string(pick(0, 1438));
                    server_rows[s] += xml_row(sdo_server_row(), c);
                    client_rows[s] += xml_row(sdo_client_row(s == 1), c);
                    Changes p{{"Dimension", std::to_string(pick(1, 8))}};
                    for (int k = 1; k <= 8; ++k)
                        p["Address_B" + std::to_string(k)] = std::to_string(pick(0, 5999));
                    pdo_rows[s] += xml_row(pdo_row(s == 1), p);
                }
            }
            out.push_back({"SDO_Server_CANopen.xml", server_file(server_rows[0], server_rows[1])});
            out.push_back({"SDO_Client_CANopen.xml", client_file(client_rows[0], client_rows[1])});
            out.push_back({"PDO_CANopen.xml", pdo_file(pdo_rows[0], pdo_rows[1])});
        }
        if (is_mbus_variant(variant_)) {
            // Wired meters with their status, number and values, some of
            // them disabled, of every data size but the variable one.
            ParSet parameters(variant_);
            parameters.set("MBus_Options_Wire_Present", "1");
            out.push_back({"ParGen.xml", pargen_document_text(parameters)});
            std::string nodes;
            for (int n = 1; n <= 8; ++n) {
                nodes += "<Node Enable_Node=\"" + std::string(pick(0, 5) == 0 ? "0" : "1") +
                         "\" MBus_Type=\"1\" ID_Primary=\"" + std::to_string(n) +
                         "\" Node_State=\"" + std::to_string(pick(0, 1)) + "\" Ident_Num=\"" +
                         std::to_string(pick(0, 1)) + "\">";
                for (int v = pick(0, 5); v > 0; --v) {
                    nodes += "<Var Enable=\"" + std::string(pick(0, 4) == 0 ? "0" : "1") +
                             "\" Type=\"0\" Fun_Field=\"0\" Dim=\"" + std::to_string(pick(0, 6)) +
                             "\"/>";
                }
                nodes += "</Node>";
            }
            out.push_back({"M_Bus.xml", "<M-Bus_Network>" + nodes + "</M-Bus_Network>"});
        }
        if (variant_ == 9 || variant_ == 25) {
            const bool nmea = variant_ == 25;
            std::string receive, transmit;
            for (int i = 0; i < 20; ++i) {
                receive += "<row DP=\"0\" PGN=\"" + std::to_string(60000 + i) +
                           "\" SA=\"1\" TP=\"N\" FP=\"N\" TP_Start=\"\" TP_NByte=\"\"/>";
                transmit += "<row Priority=\"6\" DP=\"0\" PGN=\"" + std::to_string(60000 + i) +
                            "\" SA=\"2\" TP_NByte=\"" + std::to_string(pick(1, 20)) + "\"/>";
            }
            const FrameKind r = nmea ? FrameKind::NmeaReceive : FrameKind::J1939Receive;
            const FrameKind t = nmea ? FrameKind::NmeaTransmit : FrameKind::J1939Transmit;
            out.push_back({std::string(frame_info(r).file), frames_file(r, receive)});
            out.push_back({std::string(frame_info(t).file), frames_file(t, transmit)});
        }
        return out;
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    int variant_;
    std::mt19937 random_;
};

std::unique_ptr<pugi::xml_document> document(const TempDir& dir, const char* name) {
    auto doc = std::make_unique<pugi::xml_document>();
    if (load_xml_file(dir / name, *doc) != XmlLoad::Ok) return nullptr;
    return doc;
}

// Every bit of the exchange memory the compiled records address, from the
// records as the image holds them.
std::set<long long> addressed_bits(int variant, const TempDir& dir) {
    std::set<long long> bits;
    auto bytes = [&](long long start, long long count) {
        for (long long b = start * 8; b < (start + count) * 8; ++b) bits.insert(b);
    };
    auto knx = std::make_unique<KnxRecords>();
    const auto knx_doc = document(dir, "KNX_SetAccess.xml");
    EXPECT_FALSE(Read_KNX_Access(knx_doc.get(), *knx, {}));
    for (std::uint32_t i = 0; i < knx->write_count; ++i) {
        const KnxRecord& r = knx->records[i];
        if (r.flags & knx_flag::bit_mode) {
            for (long long b = r.position; b < r.position + r.length; ++b) bits.insert(b);
        } else {
            bytes(r.position, r.length);
        }
    }
    if (const auto link = modbus_link(variant)) {
        auto m = std::make_unique<ModbusRecords>();
        const auto doc = document(
            dir, link == ModbusLink::Tcp ? "ModbusTCPM_SetAccess.xml" : "ModbusM_SetAccess.xml");
        EXPECT_FALSE(Read_Modbus_Access(doc.get(), *link, *m));
        for (std::uint32_t i = 0; i < m->count; ++i) {
            const ModbusRecord& r = m->records[i];
            const bool bit_code =
                r.function == 1 || r.function == 2 || r.function == 5 || r.function == 15;
            if (bit_code) {
                const long long first = 8LL * r.position + r.bit;
                for (long long b = first; b < first + r.npoint; ++b) bits.insert(b);
            } else {
                bytes(r.position, 2LL * r.npoint);
            }
        }
    }
    if (variant == 5) {
        auto can = std::make_unique<CanFrames>();
        const auto rec = document(dir, "CAN_Rec_Frames.xml");
        const auto snd = document(dir, "CAN_Send_Frames.xml");
        EXPECT_FALSE(Read_CAN_Frames(rec.get(), snd.get(), *can));
        for (std::uint32_t i = 0; i < can->count; ++i) {
            for (std::uint16_t p : can->records[i].bytes) {
                if (p != 0xFFFF) bytes(p, 1);
            }
        }
    }
    if (variant == 6) {
        auto t = std::make_unique<CanopenTablesImage>();
        Init_CANopen_Tables(*t);
        const auto server = document(dir, "SDO_Server_CANopen.xml");
        const auto client = document(dir, "SDO_Client_CANopen.xml");
        const auto pdo = document(dir, "PDO_CANopen.xml");
        EXPECT_FALSE(Read_CANopen_Tables(server.get(), client.get(), pdo.get(), *t));
        for (std::size_t table = 0; table < 6; ++table) {
            const bool is_pdo = table >= 4;
            for (std::uint32_t i = 0; i < t->counts[table]; ++i) {
                const std::uint8_t* rec = t->tables[table].data() + 32 * i;
                const int count = rec[28];
                for (int k = 0; k < count; ++k) {
                    // PDO: bytes 1..4 at 12, 5..8 at 20; SDO: bytes 1..4 at 20.
                    const int at = is_pdo ? (k < 4 ? 12 + 2 * k : 20 + 2 * (k - 4)) : 20 + 2 * k;
                    bytes(rec[at] | rec[at + 1] << 8, 1);
                }
            }
        }
    }
    if (is_mbus_variant(variant)) {
        // The positions as the compiled network image holds them: per meter
        // record its status byte and number, per value record its place; the
        // value's size is the compiler's byte count of it.
        const auto pargen = document(dir, "ParGen.xml");
        const auto network = document(dir, "M_Bus.xml");
        auto sections = std::make_unique<MBusSections>(kSecondBufferBytes);
        EXPECT_FALSE(Read_MBus_Network(pargen.get(), network.get(), *sections));
        std::map<std::uint32_t, std::int64_t> value_bytes;
        for (const MBusPlacement& p : sections->placements) {
            if (p.item == MBusPlacement::Item::Value) value_bytes[p.position] = p.bytes;
        }
        const ByteImage& image = sections->network;
        const std::uint32_t values_start = image.u32(kNetworkHeaderBytes + 7);
        const std::size_t meters = values_start > kNetworkHeaderBytes
                                       ? (values_start - kNetworkHeaderBytes) / kMeterRecordBytes
                                       : 0;
        for (std::size_t m = 0; m < meters; ++m) {
            const std::size_t at = kNetworkHeaderBytes + kMeterRecordBytes * m;
            if (image.u8(at + 13) == 1) bytes(image.u16(at + 14), 1);
            if (image.u8(at + 16) == 1) bytes(image.u16(at + 17), 4);
            const std::uint32_t first = image.u32(at + 7);
            for (std::uint32_t v = 0; v < image.u16(at + 5); ++v) {
                const std::uint32_t position = image.u16(first + kValueRecordBytes * v + 3);
                const auto size = value_bytes.find(position);
                EXPECT_NE(size, value_bytes.end()) << "value at " << position;
                if (size != value_bytes.end()) bytes(position, size->second);
            }
        }
    }
    if (variant == 9 || variant == 25) {
        auto f = std::make_unique<FrameTables>();
        Init_Frame_Tables(*f);
        const bool nmea = variant == 25;
        const auto rec = dir / (nmea ? "NMEA_Rec_Frames.xml" : "J1939_Rec_Frames.xml");
        const auto snd = dir / (nmea ? "NMEA_Send_Frames.xml" : "J1939_Send_Frames.xml");
        EXPECT_FALSE(nmea ? Read_NMEA_Frames(rec, snd, {}, *f)
                          : Read_J1939_Frames(rec, snd, {}, *f));
        for (std::uint32_t i = 0; i < f->receive_count; ++i)
            bytes(f->receive[i].position, f->receive[i].byte_count);
        for (std::uint32_t i = 0; i < f->transmit_count; ++i)
            bytes(f->transmit[i].position, f->transmit[i].byte_count);
    }
    return bits;
}

TEST(MemoryMap, AgreesWithTheCompiledImageForEveryProduct) {
    for (int code : valid_variant_codes()) {
        if (!has_exchange_memory(code)) continue;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("variant " + std::to_string(code) + " seed " + std::to_string(seed));
            TempDir dir;
            const MemoryMap empty = build_memory_map(code, dir.path());
            write_files(dir, Generator(code, seed)
                                 .files(empty.size > 1439 ? 1439 : empty.size, empty.read_limit,
                                        empty.write_limit));
            ASSERT_EQ(findings(code, dir, Severity::Error), std::vector<std::string>{});
            if (compiler_supports(code)) {
                ASSERT_TRUE(Compile_Configuration(code, dir.path()).ok());
            }
            const MemoryMap map = build_memory_map(code, dir.path());
            EXPECT_TRUE(map.unreadable.empty());
            // The DMX line (every channel) has no records to compare with.
            std::set<long long> mapped;
            for (const MemoryRange& r : map.ranges) {
                EXPECT_GE(r.start, 0);
                EXPECT_LE(r.start + r.length, map.size) << range_row_name(r);
                EXPECT_LE(r.bit_end(), 8LL * (r.start + r.length)) << range_row_name(r);
                if (r.info().rule == UseRule::ByDmxDirection) continue;
                for (long long b = r.bit_begin(); b < r.bit_end(); ++b) mapped.insert(b);
            }
            // Every bit the records address is in the map, and the map
            // holds no bit that no record addresses.
            const std::set<long long> addressed = addressed_bits(code, dir);
            for (long long b : addressed) {
                ASSERT_TRUE(mapped.count(b)) << "byte " << b / 8 << " bit " << b % 8;
            }
            for (long long b : mapped) {
                ASSERT_TRUE(addressed.count(b))
                    << "mapped, not addressed: byte " << b / 8 << " bit " << b % 8;
            }
            if (is_mbus_variant(code)) {
                EXPECT_TRUE(std::any_of(map.ranges.begin(), map.ranges.end(),
                                        [](const MemoryRange& r) { return r.item > 0; }))
                    << "the generated meters place values";
            }
        }
    }
}

}  // namespace
}  // namespace vireon
