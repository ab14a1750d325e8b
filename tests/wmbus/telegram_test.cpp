// Wireless telegrams: the datagram rule of each radio module, signal
// strength, identification, the readable layouts, decryption and the meter
// list.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mbus/hex.h"
#include "mbus/wmbus_meters.h"
#include "mbus/wmbus_telegram.h"

namespace vireon {
namespace {

using test::hex_bytes;
using Bytes = std::vector<std::uint8_t>;

AesKey key_of(std::string_view hex) {
    const auto bytes = hex_bytes(hex);
    AesKey k{};
    std::copy(bytes.begin(), bytes.end(), k.begin());
    return k;
}

// A published example meter (manufacturer ELS, identification 12345678,
// version 0x33, water) whose first encrypted block carries volume, date and
// error flags; here behind an extended link layer (CI 0x8C) in mode 5.
const Bytes kMode5 = hex_bytes(
    "21 44 9315 78563412 33 03 8C 20 2A 7A 2A 00 10 05"
    " 5923C95AAA26D1B2E7493B013EC4A6F6");
const AesKey kMode5Key = key_of("0102030405060708090A0B0C0D0E0F11");

// Mode 7: authentication and fragmentation layer with message control
// (authentication type 5, 8-byte MAC), message counter 1 and its MAC, then a
// short transport header with configuration field 0x0720 and two blocks.
const Bytes kMode7 = hex_bytes(
    "43 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 01000000 2035EF1FC7734E47"
    " 7A 11 00 20 07 10"
    " 6540C9506F71E1AEFA090474A980CFF49F8BAF459ABC4AA2477EDFB09773829F");
const AesKey kMode7Key = key_of("000102030405060708090A0B0C0D0E0F");
const AesKey kWrongKey = key_of("FFEEDDCCBBAA99887766554433221100");

const std::string kRecords = "2F2F 0C14 27048502 046D 32371F15 02FD17 0000";
const std::string kBare = "0C14 27048502 046D 32371F15 02FD17 0000";

std::vector<std::string> real_data(const std::vector<TVariable_MBus>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        if (r.Real_Wireless_Var) out.push_back(r.totdati);
    }
    return out;
}

Bytes with_l(Bytes body) {
    body.insert(body.begin(), static_cast<std::uint8_t>(body.size()));
    return body;
}

TEST(WirelessDatagram, LengthRuleAndSignalOfEachModule) {
    // L = 0x2C: a 45-byte frame.
    Bytes frame = with_l(hex_bytes("44 2D2C 78563412 01 07 7A 01 00 0000" + kRecords));
    frame.resize(45, 0x2F);
    frame[0] = 0x2C;
    const struct {
        RadioModule module;
        std::size_t trailing;  // bytes appended to the frame
        std::uint8_t signal;
        bool telegram;
        int rssi;
        std::size_t frame_size;
    } cases[] = {
        {RadioModule::rmTelit, 2, 0x50, true, -82, 45},        // 47 bytes = L + 3
        {RadioModule::rmTelit, 1, 0x50, false, 0, 0},          // 46 bytes
        {RadioModule::rmTelit, 3, 0x50, false, 0, 0},          // 48 bytes
        {RadioModule::rmRadioCrafts, 0, 0xB0, true, -88, 44},  // 45 bytes = L + 1
        {RadioModule::rmRadioCrafts, 1, 0xB0, false, 0, 0},
    };
    for (const auto& c : cases) {
        Bytes datagram = frame;
        if (c.trailing == 0) datagram.back() = c.signal;
        for (std::size_t i = 0; i < c.trailing; ++i) datagram.push_back(c.signal);
        const auto t = split_datagram(datagram, c.module);
        ASSERT_EQ(t.has_value(), c.telegram) << datagram.size();
        if (!t) continue;
        EXPECT_EQ(t->rssi, c.rssi);
        EXPECT_EQ(t->frame.size(), c.frame_size);
    }
    // Too short to hold the header even when the length rule holds.
    EXPECT_FALSE(split_datagram(hex_bytes("02 44 2D 00 00"), RadioModule::rmTelit));
    EXPECT_FALSE(split_datagram(Bytes{}, RadioModule::rmRadioCrafts));
}

TEST(WirelessDatagram, SignalStrength) {
    const struct {
        RadioModule module;
        std::uint8_t raw;
        int dbm;
    } cases[] = {
        {RadioModule::rmRadioCrafts, 0xB0, -88}, {RadioModule::rmRadioCrafts, 0xB1, -88},
        {RadioModule::rmRadioCrafts, 0x01, 0},   {RadioModule::rmRadioCrafts, 0x80, -64},
        {RadioModule::rmRadioCrafts, 0x5C, -46}, {RadioModule::rmRadioCrafts, 0xFF, -127},
        {RadioModule::rmTelit, 0x50, -82},       {RadioModule::rmTelit, 0xFF, -1},
        {RadioModule::rmTelit, 0x7F, -129},      {RadioModule::rmTelit, 0x80, 126},
    };
    for (const auto& c : cases) EXPECT_EQ(rssi_dbm(c.raw, c.module), c.dbm) << int{c.raw};
}

TEST(WirelessTelegram, IdentificationByLayer) {
    // Short header: both layers carry the link-layer identification.
    const auto short_t = process_frame(kMode5, nullptr);
    EXPECT_EQ(short_t.c, 0x44);
    EXPECT_EQ(short_t.lla.manufacturer, 0x1593);
    EXPECT_EQ(short_t.lla.manufacturer_code, "ELS");
    EXPECT_EQ(short_t.lla.address, 0x12345678u);
    EXPECT_EQ(short_t.lla.version, 0x33);
    EXPECT_EQ(short_t.lla.device_type, 0x03);
    EXPECT_TRUE(short_t.ala.same_meter(short_t.lla));

    // Long header (CI 0x72): the application layer has its own fields.
    const Bytes long_frame =
        with_l(hex_bytes("46 A511 01000000 02 37 72 11223344 2D2C 05 07 01 00 0000" + kRecords));
    const auto long_t = process_frame(long_frame, nullptr);
    EXPECT_EQ(long_t.lla.manufacturer_code, "DME");
    EXPECT_EQ(long_t.lla.address, 1u);
    EXPECT_EQ(long_t.ala.address, 0x44332211u);
    EXPECT_EQ(long_t.ala.manufacturer_code, "KAM");
    EXPECT_EQ(long_t.ala.version, 5);
    EXPECT_EQ(long_t.ala.device_type, 7);
    EXPECT_FALSE(long_t.encrypted);
    EXPECT_EQ(real_data(long_t.records).at(0), "27048502");
}

// One row per readable layout, with a readable and an unreadable variant.
TEST(WirelessTelegram, ReadableLayouts) {
    const std::string head = "44 2D2C 78563412 01 07 ";
    const std::string ell2 = "8C 20 11 ";
    const std::string ell8 = "8D 20 11 01020304 0506 ";
    const std::string long_tpl = "11223344 2D2C 01 07 ";
    const std::string enc32 = "00112233445566778899AABBCCDDEEFF 00112233445566778899AABBCCDDEEFF";
    const struct {
        const char* name;
        std::string body;
        bool readable;
    } cases[] = {
        {"7A mode 0", "7A 01 00 0000 " + kRecords, true},
        {"7A mode 5 plain", "7A 01 00 2005 " + kRecords, true},
        {"7A mode 5 encrypted", "7A 01 00 2005 " + enc32, false},
        {"7A mode 7", "7A 01 00 2007 " + kRecords, false},
        {"72 plain", "72 " + long_tpl + "01 00 0000 " + kRecords, true},
        {"72 mode 5 encrypted", "72 " + long_tpl + "01 00 2005 " + enc32, false},
        {"72 mode 5 plain", "72 " + long_tpl + "01 00 2005 " + kRecords, true},
        // Mode 0 needs no idle fillers in front of its records.
        {"7A mode 0 bare records", "7A 01 00 0000 " + kBare, true},
        {"72 mode 0 bare records", "72 " + long_tpl + "01 00 0000 " + kBare, true},
        {"78 bare", "78 " + kBare, true},
        {"8C 90 72 mode 0", ell2 + "90 02 0000 72 " + long_tpl + "01 00 0000 " + kBare, true},
        {"8C 90 78", ell2 + "90 02 0000 78 " + kRecords, true},
        // Security mode is five bits: 16 (0x10) is no mode 0, 21 no mode 5.
        {"7A mode 16", "7A 01 00 2010 " + kRecords, false},
        {"7A mode 21", "7A 01 00 2015 " + kRecords, false},
        {"72 mode 16", "72 " + long_tpl + "01 00 2010 " + kBare, false},
        {"8C 7A mode 16", ell2 + "7A 01 00 0010 " + kBare, false},
        // A fragment of a longer message, and an encrypting extended link layer.
        {"8C 90 fragment", ell2 + "90 02 0040 7A 01 00 0000 " + kRecords, false},
        {"8D encrypted link layer", "8D 20 11 01020320 0506 7A 01 00 0000 " + kRecords, false},
        {"8C 78", ell2 + "78 " + kRecords, true},
        {"8C 7A mode 0", ell2 + "7A 01 00 0000 " + kRecords, true},
        {"8C 7A mode 5 plain", ell2 + "7A 01 00 2005 " + kRecords, true},
        {"8C 7A mode 5 encrypted", ell2 + "7A 01 00 2005 " + enc32, false},
        {"8C 72 mode 0", ell2 + "72 " + long_tpl + "01 00 0000 " + kRecords, true},
        {"8C 72 mode 5 encrypted", ell2 + "72 " + long_tpl + "01 00 2005 " + enc32, false},
        {"8C 90 plain", ell2 + "90 02 0000 7A 01 00 1007 10 " + kRecords, true},
        {"8C 90 encrypted", ell2 + "90 02 0000 7A 01 00 1007 10 " + enc32, false},
        {"8C unknown", ell2 + "79 " + kRecords, false},
        {"8D 78", ell8 + "78 " + kRecords, true},
        {"8D 7A mode 0", ell8 + "7A 01 00 0000 " + kRecords, true},
        {"8D 7A mode 5 encrypted", ell8 + "7A 01 00 2005 " + enc32, false},
        {"8D 72 mode 5 plain", ell8 + "72 " + long_tpl + "01 00 2005 " + kRecords, true},
        {"unknown CI", "A0 " + kRecords, false},
        {"manufacturer CI", "A2 " + kBare, false},
        // The layout needs more bytes than the frame holds.
        {"8C 72 cut in the header", ell2 + "72 11223344", false},
        {"8D cut before its CI", "8D 20 11 0102", false},
    };
    for (const auto& c : cases) {
        const auto t = process_frame(with_l(hex_bytes(head + c.body)), nullptr);
        EXPECT_EQ(!t.encrypted, c.readable) << c.name;
        if (c.readable) {
            EXPECT_EQ(real_data(t.records),
                      (std::vector<std::string>{"27048502", "32371F15", "0000"}))
                << c.name;
        } else {
            EXPECT_TRUE(t.records.empty()) << c.name;
        }
    }
}

TEST(WirelessTelegram, Mode5DecryptsThePublishedExample) {
    const auto t = process_frame(kMode5, &kMode5Key);
    EXPECT_TRUE(t.decrypted);
    EXPECT_FALSE(t.encrypted);
    EXPECT_FALSE(t.dropped);
    // The first block ends inside the error-flags record.
    EXPECT_EQ(real_data(t.records), (std::vector<std::string>{"27048502", "32371F15"}));
    EXPECT_EQ(t.end.end, DecodeEnd::Truncated);

    const auto wrong = process_frame(kMode5, &kWrongKey);
    EXPECT_TRUE(wrong.encrypted);
    EXPECT_FALSE(wrong.dropped);
    EXPECT_TRUE(wrong.records.empty());

    const auto no_key = process_frame(kMode5, nullptr);
    EXPECT_TRUE(no_key.encrypted);

    // A block count beyond the frame is not decrypted.
    Bytes cut = kMode5;
    cut[16] = 0x20;
    EXPECT_TRUE(process_frame(cut, &kMode5Key).encrypted);
}

TEST(WirelessTelegram, Mode5BehindShortAndLongHeaders) {
    // The published ciphertext behind a bare short header (IV from the link
    // layer) and behind a long header of another sender (IV from the long
    // header, whose fields are the meter's).
    const std::string cipher = "5923C95AAA26D1B2E7493B013EC4A6F6";
    const struct {
        const char* name;
        std::string body;
        bool readable;
    } cases[] = {
        {"7A", "44 9315 78563412 33 03 7A 2A 00 1005 " + cipher, true},
        {"72", "44 A511 01000000 02 37 72 78563412 9315 33 03 2A 00 1005 " + cipher, true},
        {"8C 72", "44 A511 01000000 02 37 8C 20 2A 72 78563412 9315 33 03 2A 00 1005 " + cipher,
         true},
        // The IV of a long header is not the link layer's.
        {"72 other meter in header",
         "44 9315 78563412 33 03 72 01000000 A511 02 37 2A 00 1005 " + cipher, false},
        {"7A other manufacturer", "44 9415 78563412 33 03 7A 2A 00 1005 " + cipher, false},
    };
    for (const auto& c : cases) {
        const auto t = process_frame(with_l(hex_bytes(c.body)), &kMode5Key);
        EXPECT_EQ(t.decrypted, c.readable) << c.name;
        EXPECT_EQ(!t.encrypted, c.readable) << c.name;
        EXPECT_FALSE(t.dropped) << c.name;
        if (c.readable) {
            EXPECT_EQ(real_data(t.records), (std::vector<std::string>{"27048502", "32371F15"}))
                << c.name;
        }
        EXPECT_TRUE(process_frame(with_l(hex_bytes(c.body)), nullptr).encrypted) << c.name;
    }
    // Already decrypted by the radio module: readable, with or without a key.
    const Bytes by_module = with_l(hex_bytes("44 9315 78563412 33 03 7A 2A 00 1005 " + kRecords));
    EXPECT_FALSE(process_frame(by_module, &kMode5Key).encrypted);
    EXPECT_FALSE(process_frame(by_module, nullptr).encrypted);
}

TEST(WirelessTelegram, Mode7DecryptsOrDrops) {
    const auto t = process_frame(kMode7, &kMode7Key);
    EXPECT_TRUE(t.decrypted);
    EXPECT_FALSE(t.encrypted);
    EXPECT_EQ(real_data(t.records), (std::vector<std::string>{"27048502", "32371F15", "0000"}));

    const auto wrong = process_frame(kMode7, &kWrongKey);
    EXPECT_TRUE(wrong.dropped);
    EXPECT_TRUE(wrong.encrypted);
    EXPECT_TRUE(wrong.records.empty());

    const auto no_key = process_frame(kMode7, nullptr);
    EXPECT_FALSE(no_key.dropped);
    EXPECT_TRUE(no_key.encrypted);

    // The message counter enters the derived key: another counter is a wrong key.
    Bytes other_counter = kMode7;
    other_counter[18] = 0x02;
    EXPECT_TRUE(process_frame(other_counter, &kMode7Key).dropped);

    // An authentication type without a known MAC length: the layer cannot be
    // walked, the telegram is refused and nothing is decrypted.
    Bytes unknown_type = kMode7;
    unknown_type[17] = 0x21;
    const auto u = process_frame(unknown_type, &kMode7Key);
    EXPECT_TRUE(u.dropped);
    EXPECT_TRUE(u.authentication_failed);
    EXPECT_TRUE(u.encrypted);
    EXPECT_TRUE(u.records.empty());
}

TEST(WirelessMeters, OneEntryPerApplicationLayerIdentity) {
    std::vector<TSlave_wMBus> meters;
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1000));
    const auto telit = [](Bytes frame, std::uint8_t signal) {
        frame.push_back(0x00);
        frame.push_back(signal);
        return frame;
    };
    const Bytes a = with_l(hex_bytes("44 2D2C 78563412 01 07 7A 01 00 0000 " + kRecords));
    Bytes a_other_version = a;
    a_other_version[8] = 0x02;

    auto first = process_datagram(telit(a, 0x50), RadioModule::rmTelit, meters, now);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->added);
    auto second = process_datagram(telit(a, 0x40), RadioModule::rmTelit, meters, now);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->added);
    EXPECT_EQ(second->position, 0u);
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].RSSI, -66);
    EXPECT_FALSE(meters[0].Cripted);
    EXPECT_EQ(meters[0].RadioCrafts_Ind_Tab_Decript, -1);
    EXPECT_EQ(meters[0].DateTime, now);

    auto third = process_datagram(telit(a_other_version, 0x50), RadioModule::rmTelit, meters, now);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->added);
    EXPECT_EQ(meters.size(), 2u);

    // A datagram of the other module's length is ignored.
    EXPECT_FALSE(process_datagram(telit(a, 0x50), RadioModule::rmRadioCrafts, meters, now));
}

TEST(WirelessMeters, KeyDecryptsFromTheNextTelegramAndDropsLeaveTheMeterAlone) {
    std::vector<TSlave_wMBus> meters;
    const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1));
    const auto t1 = t0 + std::chrono::seconds(1);
    // Radiocrafts frames end one byte before the datagram's end; the L field
    // is outside the MAC.
    Bytes rc = kMode7;
    rc.push_back(0xB0);
    rc[0] = static_cast<std::uint8_t>(rc.size() - 1);

    ASSERT_TRUE(process_datagram(rc, RadioModule::rmRadioCrafts, meters, t0));
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_TRUE(meters[0].Cripted);
    EXPECT_EQ(meters[0].RSSI, -88);  // 0xB0: -176 / 2 dBm

    meters[0].Enable_Key = true;
    meters[0].Key = kMode7Key;
    ASSERT_TRUE(process_datagram(rc, RadioModule::rmRadioCrafts, meters, t1));
    EXPECT_FALSE(meters[0].Cripted);
    const auto records = meters[0].List_Var;
    EXPECT_FALSE(records.empty());

    meters[0].Key = kWrongKey;
    const auto later = t1 + std::chrono::seconds(5);
    const auto dropped = process_datagram(rc, RadioModule::rmRadioCrafts, meters, later);
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(dropped->dropped);
    EXPECT_FALSE(meters[0].Cripted);
    EXPECT_EQ(meters[0].DateTime, t1);
    EXPECT_EQ(meters[0].List_Var.size(), records.size());
}

}  // namespace
}  // namespace vireon

namespace vireon {
namespace {

// The application layer is known from a long transport header only; a short
// header, no header and manufacturer-specific data leave the link layer's
// identification, whatever bytes follow the CI.
TEST(WirelessMeters, IdentityByTransportHeader) {
    const std::string link = "44 2D2C 78563412 01 07 ";
    const std::string header = "11223344 A511 05 37 ";
    const struct {
        const char* name;
        std::string body;
        bool long_header;
    } cases[] = {
        {"7A", "7A 01 00 0000 ", false},
        {"78", "78 ", false},
        {"A2", "A2 ", false},
        {"B7", "B7 ", false},
        {"8C 7A", "8C 20 11 7A 01 00 0000 ", false},
        {"8C 78", "8C 20 11 78 ", false},
        {"8D 7A", "8D 20 11 01020304 0506 7A 01 00 0000 ", false},
        {"72", "72 " + header + "01 00 0000 ", true},
        {"53", "53 " + header + "01 00 0000 ", true},
        {"5B", "5B " + header + "01 00 0000 ", true},
        {"8B", "8B " + header + "01 00 0000 ", true},
        {"8C 72", "8C 20 11 72 " + header + "01 00 0000 ", true},
        {"8C 90 72", "8C 20 11 90 02 0000 72 " + header + "01 00 0000 ", true},
        {"8D 72", "8D 20 11 01020304 0506 72 " + header + "01 00 0000 ", true},
    };
    for (const auto& c : cases) {
        std::vector<TSlave_wMBus> meters;
        // Ten telegrams whose bytes after the headers differ.
        for (int i = 0; i < 10; ++i) {
            Bytes frame = with_l(hex_bytes(link + c.body + kBare));
            for (std::size_t b = frame.size() - 17; b < frame.size(); ++b)
                frame[b] = static_cast<std::uint8_t>(frame[b] + i);
            frame.push_back(0xB0);
            frame[0] = static_cast<std::uint8_t>(frame.size() - 1);
            ASSERT_TRUE(process_datagram(frame, RadioModule::rmRadioCrafts, meters, {})) << c.name;
        }
        ASSERT_EQ(meters.size(), 1u) << c.name;
        const auto& m = meters[0];
        EXPECT_EQ(m.lla.address, 0x12345678u) << c.name;
        if (c.long_header) {
            EXPECT_EQ(m.ala.address, 0x44332211u) << c.name;
            EXPECT_EQ(m.ala.manufacturer, 0x11A5) << c.name;
            EXPECT_EQ(m.ala.version, 0x05) << c.name;
            EXPECT_EQ(m.ala.device_type, 0x37) << c.name;
        } else {
            EXPECT_TRUE(m.ala.same_meter(m.lla)) << c.name;
        }
    }
}

}  // namespace
}  // namespace vireon
