// Mode 7 telegrams are read only when their MAC verifies under the meter's
// key: forged, cut and MAC-less variants of a genuine telegram are refused,
// never decoded, and counted for their meter.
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

const AesKey kKey = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                     0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
const AesKey kOtherKey = {0x0F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                          0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x00};

const std::string kCipher = "6540C9506F71E1AEFA090474A980CFF49F8BAF459ABC4AA2477EDFB09773829F";

// Genuine telegrams of meter 12345678 (KAM... link layer 2D2C): extended link
// layer, authentication layer (message control, counter, MAC of the length
// the authentication type gives), short or long transport header in mode 7.
struct Genuine {
    const char* name;
    std::string hex;
};
const Genuine kGenuine[] = {
    {"type 5, 8-byte MAC",
     "43 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 01000000 2035EF1FC7734E47"
     " 7A 11 00 20 07 10 " +
         kCipher},
    {"type 3, 2-byte MAC",
     "3D 44 2D2C 78563412 01 07 8C 20 11 90 09 002C 23 01000000 7CB8"
     " 7A 11 00 20 07 10 " +
         kCipher},
    {"type 4, 4-byte MAC",
     "3F 44 2D2C 78563412 01 07 8C 20 11 90 0B 002C 24 01000000 4CDCD9A6"
     " 7A 11 00 20 07 10 " +
         kCipher},
    {"type 7, 16-byte MAC",
     "4B 44 2D2C 78563412 01 07 8C 20 11 90 17 002C 27 01000000"
     " F15B14C41360DA0845786ACA185A164B 7A 11 00 20 07 10 " +
         kCipher},
    {"message length field",
     "45 44 2D2C 78563412 01 07 8C 20 11 90 11 003C 25 05000000 ADF80A9B35334515 2600"
     " 7A 11 00 20 07 10"
     " B4B79BFC33ABE92559C6E8A81129372B904777CE579F952AF515022C9C23590D"},
    {"no extended link layer",
     "40 44 2D2C 78563412 01 07 90 0F 002C 25 01000000 2035EF1FC7734E47"
     " 7A 11 00 20 07 10 " +
         kCipher},
    // Behind a long header the keys are derived with the meter's own
    // identification (the header's 11223344) or, as some radio adapters do,
    // with the radio link's (12345678).
    {"long transport header",
     "4B 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 02000000 B16084891682A38E"
     " 72 11223344 A511 05 07 11 00 20 07 10"
     " D9872FE998AEA02CAAC67DC8EE166014D85F7474770546CD3962DB21A4FA85D0"},
    {"long transport header, link identification",
     "4B 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 02000000 8B7A45A13D468A48"
     " 72 11223344 A511 05 07 11 00 20 07 10"
     " 7AE6B372651C829EE6D168430DC9915B0CFE8F44A73234103AB57D4BBF6E3A00"},
};

std::vector<std::string> real_data(const std::vector<TVariable_MBus>& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
        if (r.Real_Wireless_Var) out.push_back(r.totdati);
    return out;
}

TEST(WirelessAuthentication, GenuineTelegramsVerifyAndDecrypt) {
    for (const auto& g : kGenuine) {
        const auto t = process_frame(hex_bytes(g.hex), &kKey);
        EXPECT_TRUE(t.decrypted) << g.name;
        EXPECT_FALSE(t.authentication_failed) << g.name;
        EXPECT_EQ(real_data(t.records), (std::vector<std::string>{"27048502", "32371F15", "0000"}))
            << g.name;
        // Without a key the telegram stays encrypted and is no failure.
        const auto no_key = process_frame(hex_bytes(g.hex), nullptr);
        EXPECT_TRUE(no_key.encrypted) << g.name;
        EXPECT_FALSE(no_key.authentication_failed) << g.name;
        // Under another key the MAC cannot verify.
        const auto other = process_frame(hex_bytes(g.hex), &kOtherKey);
        EXPECT_TRUE(other.authentication_failed) << g.name;
        EXPECT_TRUE(other.records.empty()) << g.name;
    }
}

// Every change after the MAC was computed, and every change to the MAC.
TEST(WirelessAuthentication, ForgedVariantsAreRefused) {
    const std::string afl = "43 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 ";
    const std::string tpl = " 7A 11 00 20 07 10 ";
    const struct {
        const char* name;
        std::string hex;
    } cases[] = {
        {"MAC byte flipped", afl + "01000000 2035EF1FC7734E46" + tpl + kCipher},
        {"first MAC byte flipped", afl + "01000000 A035EF1FC7734E47" + tpl + kCipher},
        {"MAC zeroed", afl + "01000000 0000000000000000" + tpl + kCipher},
        {"MAC all ones", afl + "01000000 FFFFFFFFFFFFFFFF" + tpl + kCipher},
        {"counter changed", afl + "02000000 2035EF1FC7734E47" + tpl + kCipher},
        {"access number changed", afl + "01000000 2035EF1FC7734E47 7A 12 00 20 07 10 " + kCipher},
        {"status changed", afl + "01000000 2035EF1FC7734E47 7A 11 04 20 07 10 " + kCipher},
        {"ciphertext changed", afl + "01000000 2035EF1FC7734E47" + tpl +
                                   "6540C9506F71E1AEFA090474A980CFF4"
                                   "9F8BAF459ABC4AA2477EDFB09773829E"},
        {"byte appended", afl + "01000000 2035EF1FC7734E47" + tpl + kCipher + "2F"},
        {"other identification",
         "43 44 2D2C 78563413 01 07 8C 20 11 90 0F 002C 25 01000000 2035EF1FC7734E47" + tpl +
             kCipher},
        // The MAC cut to 4 bytes with the authentication type to match.
        {"MAC truncated",
         "3F 44 2D2C 78563412 01 07 8C 20 11 90 0B 002C 24 01000000 2035EF1F" + tpl + kCipher},
        {"MAC truncated to 2",
         "3D 44 2D2C 78563412 01 07 8C 20 11 90 09 002C 23 01000000 2035" + tpl + kCipher},
        // A telegram that drops its MAC, or claims no authentication.
        {"no MAC field",
         "3B 44 2D2C 78563412 01 07 8C 20 11 90 07 0028 20 01000000" + tpl + kCipher},
        {"authentication type 0",
         "43 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 20 01000000 2035EF1FC7734E47" + tpl +
             kCipher},
        // The long header's identification changed after the MAC: neither
        // the meter's number nor the link's derives the keys it was made with.
        {"long header identification changed",
         "4B 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 02000000 B16084891682A38E"
         " 72 11223345 A511 05 07 11 00 20 07 10"
         " D9872FE998AEA02CAAC67DC8EE166014D85F7474770546CD3962DB21A4FA85D0"},
        // An authentication layer that cannot be walked: reserved types 1, 2
        // and 9, a MAC longer than the layer, a layer that ends the frame.
        {"authentication type 1",
         afl.substr(0, afl.size() - 3) + "21 01000000 2035EF1FC7734E47" + tpl + kCipher},
        {"authentication type 2",
         afl.substr(0, afl.size() - 3) + "22 01000000 2035EF1FC7734E47" + tpl + kCipher},
        {"authentication type 9",
         afl.substr(0, afl.size() - 3) + "29 01000000 2035EF1FC7734E47" + tpl + kCipher},
        {"layer shorter than its MAC",
         "43 44 2D2C 78563412 01 07 8C 20 11 90 0A 002C 25 01000000 2035EF1FC7734E47" + tpl +
             kCipher},
        {"layer to the end of the frame",
         "1D 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 01000000 2035EF1FC7734E47"},
        // A payload already plain, without the layer that carries the MAC.
        {"no authentication layer",
         "32 44 2D2C 78563412 01 07 8C 20 11 7A 11 00 20 07 10"
         " 2F2F 0C14 27048502 046D 32371F15 02FD17 0000 2F2F2F2F2F2F2F2F2F2F2F2F2F"},
    };
    for (const auto& c : cases) {
        const auto t = process_frame(hex_bytes(c.hex), &kKey);
        EXPECT_TRUE(t.encrypted) << c.name;
        EXPECT_TRUE(t.records.empty()) << c.name;
        EXPECT_FALSE(t.decrypted) << c.name;
        EXPECT_TRUE(t.authentication_failed) << c.name;
    }
}

TEST(WirelessAuthentication, RefusedTelegramsAreCountedAndKeepTheRecords) {
    const Bytes genuine = hex_bytes(kGenuine[0].hex);
    Bytes forged = genuine;
    forged[25] ^= 0x01;                      // a MAC byte
    const auto datagram = [](Bytes frame) {  // Radiocrafts: frame and signal byte
        frame.push_back(0xB0);
        frame[0] = static_cast<std::uint8_t>(frame.size() - 1);
        return frame;
    };
    std::vector<TSlave_wMBus> meters;
    const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(10));
    ASSERT_TRUE(process_datagram(datagram(genuine), RadioModule::rmRadioCrafts, meters, t0));
    ASSERT_EQ(meters.size(), 1u);
    meters[0].Enable_Key = true;
    meters[0].Key = kKey;
    ASSERT_TRUE(process_datagram(datagram(genuine), RadioModule::rmRadioCrafts, meters, t0));
    EXPECT_EQ(wireless_meter_status(meters[0]), WirelessMeterStatus::Readable);
    const auto records = real_data(meters[0].List_Var);
    ASSERT_FALSE(records.empty());

    for (int i = 1; i <= 2; ++i) {
        const auto outcome = process_datagram(datagram(forged), RadioModule::rmRadioCrafts, meters,
                                              t0 + std::chrono::seconds(i));
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->authentication_failed);
        EXPECT_EQ(meters[0].Authentication_Failures, static_cast<std::uint32_t>(i));
        EXPECT_EQ(wireless_meter_status(meters[0]), WirelessMeterStatus::AuthenticationFailed);
        EXPECT_EQ(real_data(meters[0].List_Var), records);
        EXPECT_EQ(meters[0].DateTime, t0);
        EXPECT_FALSE(meters[0].Cripted);
    }
    // The next genuine telegram is read again; the count stays.
    ASSERT_TRUE(process_datagram(datagram(genuine), RadioModule::rmRadioCrafts, meters, t0));
    EXPECT_EQ(wireless_meter_status(meters[0]), WirelessMeterStatus::Readable);
    EXPECT_EQ(meters[0].Authentication_Failures, 2u);
}

// A datagram of the Radiocrafts module: the frame and its signal byte.
Bytes radiocrafts(Bytes frame) {
    frame.push_back(0xB0);
    frame[0] = static_cast<std::uint8_t>(frame.size() - 1);
    return frame;
}

// An authentication layer that cannot be walked hides what it protects: the
// telegram is refused with or without the key, and the meter's records stay.
TEST(WirelessAuthentication, UnreadableAuthenticationLayerIsRefused) {
    const std::string head = "44 2D2C 78563412 01 07 8C 20 11 90 ";
    const std::string tpl = " 7A 11 00 20 07 10 " + kCipher;
    const struct {
        const char* name;
        std::string hex;
    } cases[] = {
        {"type 1", "43 " + head + "0F 002C 21 01000000 2035EF1FC7734E47" + tpl},
        {"type 2", "43 " + head + "0F 002C 22 01000000 2035EF1FC7734E47" + tpl},
        {"type 9", "43 " + head + "0F 002C 29 01000000 2035EF1FC7734E47" + tpl},
        {"type 15", "43 " + head + "0F 002C 2F 01000000 2035EF1FC7734E47" + tpl},
        {"MAC longer than the layer", "43 " + head + "0A 002C 25 01000000 2035EF1FC7734E47" + tpl},
        {"layer past the frame", "1D " + head + "20 002C 25 01000000 2035EF1FC7734E47"},
        {"nothing after the layer", "1D " + head + "0F 002C 25 01000000 2035EF1FC7734E47"},
    };
    for (const auto& c : cases) {
        const Bytes frame = hex_bytes(c.hex);
        const auto keyed = process_frame(frame, &kKey);
        EXPECT_TRUE(keyed.dropped) << c.name;
        EXPECT_TRUE(keyed.authentication_failed) << c.name;
        EXPECT_TRUE(keyed.records.empty()) << c.name;
        const auto no_key = process_frame(frame, nullptr);
        EXPECT_TRUE(no_key.dropped) << c.name;
        EXPECT_FALSE(no_key.authentication_failed) << c.name;
        EXPECT_TRUE(no_key.encrypted) << c.name;

        // A meter whose records came from a plain telegram keeps them.
        std::vector<TSlave_wMBus> meters;
        const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(10));
        const Bytes plain = hex_bytes(
            "32 44 2D2C 78563412 01 07 8C 20 11 7A 11 00 00 00"
            " 2F2F 0C14 27048502 046D 32371F15 02FD17 0000 2F2F2F2F2F2F2F2F2F2F2F2F2F");
        ASSERT_TRUE(process_datagram(radiocrafts(plain), RadioModule::rmRadioCrafts, meters, t0));
        ASSERT_EQ(meters.size(), 1u);
        const auto records = real_data(meters[0].List_Var);
        ASSERT_EQ(records, (std::vector<std::string>{"27048502", "32371F15", "0000"}));
        const auto outcome = process_datagram(radiocrafts(frame), RadioModule::rmRadioCrafts,
                                              meters, t0 + std::chrono::seconds(1));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_TRUE(outcome->dropped) << c.name;
        EXPECT_FALSE(outcome->authentication_failed) << c.name;
        EXPECT_EQ(real_data(meters[0].List_Var), records) << c.name;
        EXPECT_FALSE(meters[0].Cripted) << c.name;
        EXPECT_EQ(meters[0].DateTime, t0) << c.name;
        EXPECT_EQ(meters[0].Authentication_Failures, 0u) << c.name;
        // With the key the refusal is counted.
        meters[0].Enable_Key = true;
        meters[0].Key = kKey;
        const auto keyed_outcome = process_datagram(radiocrafts(frame), RadioModule::rmRadioCrafts,
                                                    meters, t0 + std::chrono::seconds(2));
        ASSERT_TRUE(keyed_outcome) << c.name;
        EXPECT_TRUE(keyed_outcome->authentication_failed) << c.name;
        EXPECT_EQ(meters[0].Authentication_Failures, 1u) << c.name;
        EXPECT_EQ(real_data(meters[0].List_Var), records) << c.name;
    }
}

// A MAC in the authentication layer is checked in every security mode the
// key reads: plain (mode 0) and mode 5 telegrams are read only when it
// verifies. Without the key it cannot be checked and mode 0 stays readable.
TEST(WirelessAuthentication, MacIsCheckedInModes0And5) {
    const std::string head = "42 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 03000000 ";
    const std::string plain_tpl =
        " 7A 11 00 0000"
        " 2F2F0C1427048502046D32371F1502FD1700002F2F2F2F2F2F2F2F2F2F2F2F2F";
    const std::string mode5_tpl =
        " 7A 11 00 2005"
        " E40C23E91A05FD1B2B83BE2BF0D76B8937C56E054DC0DD7D8C8183ED6A53E38A";
    const struct {
        const char* name;
        std::string mac;
        std::string tpl;
        bool genuine;
    } cases[] = {
        {"mode 0", "B763B0842A327934", plain_tpl, true},
        {"mode 0, MAC zeroed", "0000000000000000", plain_tpl, false},
        {"mode 0, MAC byte flipped", "B763B0842A327935", plain_tpl, false},
        {"mode 0, record changed", "B763B0842A327934",
         " 7A 11 00 0000"
         " 2F2F0C1427048503046D32371F1502FD1700002F2F2F2F2F2F2F2F2F2F2F2F2F",
         false},
        {"mode 5", "D28DA7C69EB13EF9", mode5_tpl, true},
        {"mode 5, MAC zeroed", "0000000000000000", mode5_tpl, false},
        {"mode 5, MAC byte flipped", "D28DA7C69EB13EF8", mode5_tpl, false},
    };
    for (const auto& c : cases) {
        const Bytes frame = hex_bytes(head + c.mac + c.tpl);
        const auto t = process_frame(frame, &kKey);
        if (c.genuine) {
            EXPECT_FALSE(t.dropped) << c.name;
            EXPECT_FALSE(t.encrypted) << c.name;
            EXPECT_EQ(real_data(t.records),
                      (std::vector<std::string>{"27048502", "32371F15", "0000"}))
                << c.name;
        } else {
            EXPECT_TRUE(t.dropped) << c.name;
            EXPECT_TRUE(t.authentication_failed) << c.name;
            EXPECT_TRUE(t.encrypted) << c.name;
            EXPECT_TRUE(t.records.empty()) << c.name;
        }
    }
    // Without the key a plain telegram is read whatever its MAC.
    const auto no_key = process_frame(hex_bytes(head + "0000000000000000" + plain_tpl), nullptr);
    EXPECT_FALSE(no_key.encrypted);
    EXPECT_FALSE(no_key.authentication_failed);
}

}  // namespace
}  // namespace vireon
