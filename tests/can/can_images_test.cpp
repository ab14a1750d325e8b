// The image sections of the CAN and CANopen products, compiled from files:
// record layouts, selected rows, counts in the parameter block, and the
// configurations the compiler refuses.
#include <gtest/gtest.h>

#include "can_fixture.h"
#include "compiler/compile.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace test;

std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | std::uint32_t(b.at(at + 1)) << 8;
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

struct Compiled {
    CompileResult result;
    const std::vector<std::uint8_t>& image() const { return result.banks.at(0).bytes; }
};

Compiled compile(int variant, const std::vector<std::pair<const char*, std::string>>& files) {
    TempDir dir;
    for (const auto& [name, content] : files) write_text(dir / name, content);
    return {Compile_Images(variant, dir.path())};
}

constexpr std::size_t kBlock5 = 57344;
constexpr std::size_t kBlock6 = 81920;

TEST(CanImage, EmptyConfiguration) {
    const Compiled c = compile(5, {});
    ASSERT_TRUE(c.result.ok()) << c.result.error;
    ASSERT_EQ(c.image().size(), 59392u);
    for (std::size_t r = 0; r < 1024; ++r) {
        for (std::size_t i = 0; i < 16; ++i) ASSERT_EQ(c.image()[32 * r + i], 0);
        for (std::size_t i = 16; i < 32; ++i) ASSERT_EQ(c.image()[32 * r + i], 0xFF);
    }
    EXPECT_EQ(u32(c.image(), kBlock5 + 112), 0u);
    EXPECT_EQ(u32(c.image(), kBlock5 + 200), 0x5A000u);
}

TEST(CanImage, RecordsOfReceiveThenSendFrames) {
    const std::string receive =
        xml_row(can_receive_row(), {{"Byte3", "12"}, {"TimeOut", "250"}}) +
        xml_row(can_receive_row(), {{"Enable", "N"}}) +
        xml_row(can_receive_row(),
                {{"Enable", kAbsent}, {"COBID", "0x7FF"}, {"Dim", "8"}, {"Byte8", "1438"}});
    const std::string send = xml_row(can_send_row(), {{"CAN_Type", "2.0B (29 bits)"},
                                                      {"COBID", "0x100"},
                                                      {"OnChange", "N"},
                                                      {"OnTimer", "Y"},
                                                      {"Time", "500"}}) +
                             xml_row(can_send_row(), {{"OnChange", kAbsent}, {"OnCMD", "Y"}}) +
                             xml_row(can_send_row(), {{"COBID", ""}}) + xml_row(can_send_row());
    const Compiled c = compile(5, {{"CAN_Rec_Frames.xml", can_file("Receive_Frames", receive)},
                                   {"CAN_Send_Frames.xml", can_file("Transmit_Frames", send)}});
    ASSERT_TRUE(c.result.ok()) << c.result.error;
    const auto& b = c.image();
    // Receive row 1: Dim 2 cuts Byte3.
    EXPECT_EQ(u32(b, 0), 256u);
    EXPECT_EQ(u32(b, 4), 0u);
    EXPECT_EQ(u32(b, 8), 250u);
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(b[14], 2);
    EXPECT_EQ(u16(b, 16), 10u);
    EXPECT_EQ(u16(b, 18), 11u);
    for (std::size_t k = 2; k < 8; ++k) EXPECT_EQ(u16(b, 16 + 2 * k), 0xFFFFu);
    // The row without Enable follows; the disabled one is left out.
    EXPECT_EQ(u32(b, 32), 2047u);
    EXPECT_EQ(u16(b, 32 + 16 + 14), 1438u);
    EXPECT_EQ(u16(b, 32 + 16 + 4), 0xFFFFu);  // "None"
    // Send row 1: 29-bit, cyclic.
    const std::vector<std::uint8_t> cob{0x00, 0x01, 0x00, 0x80};
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 64, b.begin() + 68), cob);
    EXPECT_EQ(u32(b, 64 + 4), 500u);
    EXPECT_EQ(b[64 + 13], 0x05);
    // Send row 2: an old row without OnChange compiles as the window shows it.
    EXPECT_EQ(b[96 + 13], 0x01 | 0x02 | 0x08);
    // The send table ends at its blank CobID.
    EXPECT_EQ(u32(b, 128), 0u);
    EXPECT_EQ(u32(b, kBlock5 + 112), 4u);
}

TEST(CanImage, TableLongerThanTheWindowsIsRefused) {
    std::string rows;
    for (int i = 0; i < 513; ++i) rows += xml_row(can_send_row(), {{"Enable", "N"}});
    const Compiled c = compile(5, {{"CAN_Send_Frames.xml", can_file("Transmit_Frames", rows)}});
    EXPECT_FALSE(c.result.ok());
    EXPECT_NE(c.result.error.find("CAN_Send_Frames.xml has more than 512"), std::string::npos)
        << c.result.error;
}

TEST(CanopenImage, EmptyConfiguration) {
    const Compiled c = compile(6, {});
    ASSERT_TRUE(c.result.ok()) << c.result.error;
    ASSERT_EQ(c.image().size(), 83968u);
    for (std::size_t i = 0; i < 57344; ++i) ASSERT_EQ(c.image()[i], 0) << i;
    const std::uint32_t addresses[] = {0x54000, 0x58000, 0x5C000, 0x5E000, 0x60000, 0x61000};
    for (std::size_t t = 0; t < 6; ++t) {
        EXPECT_EQ(u32(c.image(), kBlock6 + 172 + 4 * t), 0u);
        EXPECT_EQ(u32(c.image(), kBlock6 + 224 + 4 * t), addresses[t]);
    }
}

TEST(CanopenImage, RecordsOfTheSixTables) {
    const std::string server = canopen_file(
        "SDO_Server_CANopen", "SDO_Read",
        xml_row(sdo_server_row(), {{"Address_B3", "12"}, {"Address_B4", "13"}}), "SDO_Write",
        xml_row(sdo_server_row(), {{"NByte", "4"}, {"Address_B3", "12"}, {"Address_B4", "13"}}) +
            xml_row(sdo_server_row(), {{"Index", "0x5FFF"}, {"SubIndex", "255"}}));
    const std::string client =
        canopen_file("SDO_Client_CANopen", "SDO_Read", xml_row(sdo_client_row(false)), "SDO_Write",
                     xml_row(sdo_client_row(true), {{"On_Change", "Y"}}) +
                         xml_row(sdo_client_row(true), {{"NByte", "1"}, {"Address_B2", "x"}}));
    const std::string pdo = canopen_file(
        "PDO_CANopen", "Receive_PDO",
        xml_row(pdo_row(false), {{"Dimension", "8"},
                                 {"Address_B4", "103"},
                                 {"Address_B5", "104"},
                                 {"Address_B6", "105"},
                                 {"Address_B7", "106"},
                                 {"Address_B8", "5999"},
                                 {"TimeOut", "65535"}}),
        "Transmit_PDO", xml_row(pdo_row(true), {{"On_Change", "Y"}, {"Address_B4", "9999"}}));
    const Compiled c = compile(6, {{"SDO_Server_CANopen.xml", server},
                                   {"SDO_Client_CANopen.xml", client},
                                   {"PDO_CANopen.xml", pdo}});
    ASSERT_TRUE(c.result.ok()) << c.result.error;
    const auto& b = c.image();
    // Server read: NByte 2 keeps addresses 3 and 4 out.
    EXPECT_EQ(u16(b, 4), 0x2000u);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(u16(b, 20), 10u);
    EXPECT_EQ(u16(b, 22), 11u);
    EXPECT_EQ(u16(b, 24), 0u);
    EXPECT_EQ(u16(b, 26), 0u);
    EXPECT_EQ(b[28], 2);
    EXPECT_EQ(b[29], 0);
    // Server write: four bytes, then the second row.
    EXPECT_EQ(u16(b, 16384 + 24), 12u);
    EXPECT_EQ(u16(b, 16384 + 26), 13u);
    EXPECT_EQ(u16(b, 16384 + 32 + 4), 0x5FFFu);
    EXPECT_EQ(b[16384 + 32 + 6], 255);
    // Client read and write.
    EXPECT_EQ(u16(b, 32768 + 4), 0x1000u);
    EXPECT_EQ(b[32768 + 7], 5);
    EXPECT_EQ(u32(b, 32768 + 8), 100u);
    EXPECT_EQ(b[32768 + 28], 4);
    EXPECT_EQ(b[32768 + 29], 0);
    EXPECT_EQ(b[40960 + 29], 3);
    EXPECT_EQ(b[40960 + 32 + 29], 1);
    EXPECT_EQ(u16(b, 40960 + 32 + 22), 0u);  // not read for one byte
    // Receive PDO with eight bytes.
    EXPECT_EQ(u32(b, 49152), 0x181u);
    EXPECT_EQ(u32(b, 49152 + 8), 65535u);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(u16(b, 49152 + 12 + 2 * k), 100 + k);
    EXPECT_EQ(u16(b, 49152 + 26), 5999u);
    EXPECT_EQ(b[49152 + 28], 8);
    EXPECT_EQ(b[49152 + 29], 0);
    // Transmit PDO with three bytes.
    EXPECT_EQ(u16(b, 53248 + 12), 100u);
    EXPECT_EQ(u16(b, 53248 + 16), 102u);
    for (std::size_t at = 53248 + 18; at < 53248 + 28; ++at) EXPECT_EQ(b[at], 0) << at;
    EXPECT_EQ(u32(b, 53248 + 8), 1000u);
    EXPECT_EQ(b[53248 + 28], 3);
    EXPECT_EQ(b[53248 + 29], 3);
    const std::uint32_t counts[] = {1, 2, 1, 2, 1, 1};
    for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(u32(b, kBlock6 + 172 + 4 * t), counts[t]);
}

TEST(CanopenImage, RefusedConfigurations) {
    std::string pdos;
    for (int i = 0; i < 31; ++i) pdos += xml_row(pdo_row(false));
    struct Case {
        const char* file;
        std::string content;
        const char* error;
    } cases[] = {
        {"PDO_CANopen.xml", canopen_file("PDO_CANopen", "Receive_PDO", pdos, "Transmit_PDO", ""),
         "PDO_CANopen.xml: Receive_PDO has more than 30 rows"},
        {"SDO_Server_CANopen.xml",
         canopen_file("SDO_Server_CANopen", "SDO_Read", "", "SDO_Write",
                      xml_row(sdo_server_row(), {{"NByte", kAbsent}})),
         "SDO_Server_CANopen.xml, SDO_Write row 1: \"NByte\" is missing."},
        {"SDO_Client_CANopen.xml",
         canopen_file("SDO_Client_CANopen", "SDO_Read",
                      xml_row(sdo_client_row(false), {{"Poll_Time", "1s"}}), "SDO_Write", ""),
         "SDO_Client_CANopen.xml, SDO_Read row 1: \"Poll_Time\" is not a number (\"1s\")."},
    };
    for (const Case& k : cases) {
        const Compiled c = compile(6, {{k.file, k.content}});
        EXPECT_FALSE(c.result.ok()) << k.file;
        EXPECT_NE(c.result.error.find(k.error), std::string::npos) << c.result.error;
    }
}

TEST(CanopenImage, FullTablesFit) {
    std::string server, client, pdo;
    for (int i = 0; i < 500; ++i) server += xml_row(sdo_server_row());
    for (int i = 0; i < 256; ++i) client += xml_row(sdo_client_row(true));
    for (int i = 0; i < 30; ++i) pdo += xml_row(pdo_row(true));
    const Compiled c = compile(
        6,
        {{"SDO_Server_CANopen.xml",
          canopen_file("SDO_Server_CANopen", "SDO_Read", server, "SDO_Write", server)},
         {"SDO_Client_CANopen.xml",
          canopen_file("SDO_Client_CANopen", "SDO_Read", "", "SDO_Write", client)},
         {"PDO_CANopen.xml", canopen_file("PDO_CANopen", "Receive_PDO", "", "Transmit_PDO", pdo)}});
    ASSERT_TRUE(c.result.ok()) << c.result.error;
    const std::uint32_t counts[] = {500, 500, 0, 256, 0, 30};
    for (std::size_t t = 0; t < 6; ++t) EXPECT_EQ(u32(c.image(), kBlock6 + 172 + 4 * t), counts[t]);
    // The last server read record ends before the server write table.
    EXPECT_EQ(u16(c.image(), 499 * 32 + 4), 0x2000u);
    EXPECT_EQ(u16(c.image(), 500 * 32 + 4), 0u);
}

}  // namespace
}  // namespace vireon
