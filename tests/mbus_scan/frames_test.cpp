// The frames and commands the scan sends, byte for byte, and its waiting
// times.

#include <gtest/gtest.h>

#include "mbus/hex.h"
#include "mbus/scan_frames.h"

namespace vireon {
namespace {

using test::hex_bytes;

struct FrameCase {
    const char* what;
    Bytes frame;
    const char* expected;
};

TEST(ScanFrames, MasterFramesCarryTheirChecksums) {
    const std::array<int, 8> mask_312 = {3, 1, 2, -1, -1, -1, -1, -1};
    const std::array<int, 8> full = {1, 2, 3, 4, 5, 6, 7, 8};
    const FrameCase cases[] = {
        {"application reset to 10", application_reset_frame(0x73, 10),
         "68 03 03 68 73 0A 50 CD 16"},
        {"application reset, fixed C 5x", application_reset_frame(0x53, 255),
         "68 03 03 68 53 FF 50 A2 16"},
        {"SND_NKE to 1", snd_nke_frame(1), "10 40 01 41 16"},
        {"SND_NKE broadcast", snd_nke_frame(255), "10 40 FF 3F 16"},
        {"REQ_UD2 first", req_ud2_frame(0x7B, 5), "10 7B 05 80 16"},
        {"REQ_UD2 second", req_ud2_frame(0x5B, 250), "10 5B FA 55 16"},
        {"select 312FFFFF", select_frame(0x73, mask_312),
         "68 0B 0B 68 73 FD 52 FF FF 2F 31 FF FF FF FF 1C 16"},
        {"select 12345678", select_frame(0x73, full),
         "68 0B 0B 68 73 FD 52 78 56 34 12 FF FF FF FF D2 16"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frame, hex_bytes(c.expected)) << c.what;
}

TEST(ScanFrames, LineCommandNamesParityAsTheGatewayDoes) {
    // The scan settings count parity none, even, odd; the gateway's byte is
    // none 0, odd 1, even 2.
    const struct {
        std::uint32_t baud;
        LineParity parity;
        const char* tail;
    } cases[] = {{2400, LineParity::Even, "00 00 09 60 2C 02"},
                 {300, LineParity::Odd, "00 00 01 2C 2C 01"},
                 {38400, LineParity::None, "00 00 96 00 2C 00"}};
    for (const auto& c : cases) {
        Bytes expected = text_bytes("Corvane_S_M:");
        const Bytes tail = hex_bytes(c.tail);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(set_line_command(c.baud, c.parity), expected) << c.baud;
    }
}

TEST(ScanFrames, TimeoutsFollowTheLineSpeed) {
    const struct {
        std::uint32_t baud, add, ack, telegram;
    } cases[] = {{2400, 0, 587, 1802},
                 {300, 0, 1550, 11266},
                 {38400, 0, 458, 534},
                 {2400, 10000, 10587, 11802},
                 {0, 0, 1550, 11266}};  // no speed: as slow as the slowest line
    for (const auto& c : cases) {
        EXPECT_EQ(ack_timeout(c.baud, c.add), c.ack) << c.baud;
        EXPECT_EQ(telegram_timeout(c.baud, c.add), c.telegram) << c.baud;
    }
    EXPECT_EQ(analyzer_timeout(0), 1000u);
    EXPECT_EQ(analyzer_timeout(10000), 11000u);
}

}  // namespace
}  // namespace vireon
