// Wireless frames cut short or corrupted anywhere, with and without a key,
// through both radio modules' datagram rules: nothing is read outside the
// datagram (checked under AddressSanitizer) and no cut frame decrypts.
#include <gtest/gtest.h>

#include <chrono>

#include "mbus/hex.h"
#include "mbus/wmbus_meters.h"

namespace vireon {
namespace {

using test::hex_bytes;
using Bytes = std::vector<std::uint8_t>;

const std::vector<Bytes>& samples() {
    static const std::vector<Bytes> list{
        hex_bytes("21 44 9315 78563412 33 03 8C 20 2A 7A 2A 00 10 05"
                  " 5923C95AAA26D1B2E7493B013EC4A6F6"),
        hex_bytes("43 44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 01000000 0000000000000000"
                  " 7A 11 00 20 07 10"
                  " 6540C9506F71E1AEFA090474A980CFF49F8BAF459ABC4AA2477EDFB09773829F"),
        hex_bytes("2E 44 A511 01000000 02 37 72 11223344 2D2C 05 07 01 00 0000"
                  " 2F2F 0C14 27048502 046D 32371F15 02FD17 0000 0DFD11 FF"),
        hex_bytes("2A 44 2D2C 78563412 01 07 8D 20 11 01020304 0506 7A 01 00 0000"
                  " 2F2F 0C14 27048502 046D 32371F15 02FD17 0000"),
    };
    return list;
}

AesKey test_key(std::uint8_t seed) {
    AesKey k{};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(seed + i);
    return k;
}

void run_all(const Bytes& frame, std::vector<TSlave_wMBus>& meters) {
    static const AesKey keys[] = {test_key(0), test_key(1)};
    for (const AesKey& k : keys) (void)process_frame(frame, &k);
    (void)process_frame(frame, nullptr);
    for (RadioModule module : {RadioModule::rmTelit, RadioModule::rmRadioCrafts}) {
        Bytes datagram = frame;
        datagram.push_back(0x01);
        datagram.push_back(0x02);
        datagram[0] = static_cast<std::uint8_t>(
            module == RadioModule::rmTelit ? datagram.size() - 3 : datagram.size() - 1);
        (void)process_datagram(datagram, module, meters, {});
    }
}

TEST(WirelessRobustness, EveryCutAndEveryCorruptedByte) {
    std::vector<TSlave_wMBus> meters;
    for (const Bytes& sample : samples()) {
        for (std::size_t n = 0; n <= sample.size(); ++n) {
            const Bytes cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(n));
            run_all(cut, meters);
        }
        for (std::size_t i = 0; i < sample.size(); ++i) {
            for (std::uint8_t value : {0x00, 0x2F, 0x7A, 0x8C, 0x90, 0xFF}) {
                Bytes bad = sample;
                bad[i] = value;
                run_all(bad, meters);
            }
        }
    }
    // Give every meter a key and run again, so keyed decryption sees every cut.
    for (auto& m : meters) {
        m.Enable_Key = true;
        m.Key = test_key(0);
    }
    for (const Bytes& sample : samples()) {
        for (std::size_t n = 0; n <= sample.size(); ++n)
            run_all(Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(n)), meters);
    }
    SUCCEED();
}

TEST(WirelessRobustness, CutEncryptedFramesAreNeverDecrypted) {
    const AesKey key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x11};
    const Bytes& mode5 = samples()[0];
    for (std::size_t n = 11; n < mode5.size(); ++n) {
        const Bytes cut(mode5.begin(), mode5.begin() + static_cast<std::ptrdiff_t>(n));
        const auto t = process_frame(cut, &key);
        EXPECT_FALSE(t.decrypted) << n;
        EXPECT_TRUE(t.encrypted) << n;
    }
}

}  // namespace
}  // namespace vireon
