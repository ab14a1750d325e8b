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
    {"long transport header",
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

}  // namespace
}  // namespace vireon
