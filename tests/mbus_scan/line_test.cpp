// The simulated M-Bus line of gateway-sim: its meter file and the meters'
// link-layer behaviour that the scan tests rely on.

#include <gtest/gtest.h>

#include "mbus/hex.h"
#include "mbus/scan_frames.h"
#include "mbus_line.h"

namespace vireon::sim {
namespace {

using test::hex_bytes;

TEST(MBusLineFile, FaultsNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"primary 1\n", "line 1: \"primary\" before the first \"meter\""},
        {"meter\nid 1\nprimary 251\ntelegram\n", "line 3: a primary address is 0 to 250"},
        {"meter\nid 12A\n", "line 2: an identification number is 1 to 8 decimal digits"},
        {"meter\nid 123456789\n", "line 2: an identification number is 1 to 8 decimal digits"},
        {"meter\nid 1\ntelegram 0\n",
         "line 3: the records of a telegram are pairs of hexadecimal digits"},
        {"meter\nid 1\nmanufacturer kam\n",
         "line 3: a manufacturer is three letters A-Z or a 16-bit number"},
        {"meter\nid 1\ncolour red\n", "line 3: unknown key \"colour\""},
        {"meter\nid 1\nmedium\n", "line 3: \"medium\" takes one value"},
        {"meter\nid 1\ndelay 60001\n", "line 3: a delay is 0 to 60000 milliseconds"},
        {"\n\nmeter\ntelegram 2F\n", "line 3: the meter has no \"id\""},
        {"meter\nid 1\ntelegram 2F\nmeter # second\nid 2\n",
         "line 4: the meter has no \"telegram\""},
    };
    for (const auto& c : cases) {
        const ParsedLine p = parse_mbus_line(c.text);
        EXPECT_EQ(p.error, c.error) << c.text;
        EXPECT_TRUE(p.meters.empty());
    }
}

TEST(MBusLineFile, AMeterBecomesItsTelegrams) {
    const ParsedLine p = parse_mbus_line(
        "# heat\nmeter\n primary 0x10 # sixteen\n id 12345678\n manufacturer KAM\n version 1\n"
        " medium 4\n status 0x20\n telegram more 04 13 01 00 00 00\n telegram 02 5A12 01\n");
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.meters.size(), 1u);
    const SimMeter& m = p.meters[0];
    EXPECT_EQ(meter_telegram(m, 0, 1),
              hex_bytes("68 16 16 68 08 10 72 78 56 34 12 2D 2C 01 04 01 20 00 00"
                        " 04 13 01 00 00 00 1F 54 16"));
    EXPECT_EQ(meter_telegram(m, 1, 2),
              hex_bytes("68 13 13 68 08 10 72 78 56 34 12 2D 2C 01 04 02 20 00 00"
                        " 02 5A 12 01 8D 16"));
}

struct Line {
    Analyzer analyzer;
    explicit Line(const char* text) : analyzer(parse_mbus_line(text).meters) {
        bool handled;
        analyzer.handle(text_bytes(kEnableAnalyzer), handled);
    }
    Bytes ask(const Bytes& frame) {
        bool handled;
        const auto reply = analyzer.handle(frame, handled);
        return reply ? reply->bytes : Bytes{};
    }
    // The records' first data byte of the telegram answered, or -1.
    int telegram(std::uint8_t c, std::uint8_t address) {
        const Bytes t = ask(req_ud2_frame(c, address));
        return t.size() > 21 ? t[21] : -1;
    }
};

TEST(MBusLine, FrameCountBitRepeatsOrAdvances) {
    Line line(
        "meter\nprimary 1\nid 1\ntelegram more 04 13 0A 00 00 00\n"
        "telegram more 04 13 0B 00 00 00\ntelegram 04 13 0C 00 00 00\n");
    EXPECT_EQ(line.telegram(0x7B, 1), 0x0A);
    EXPECT_EQ(line.telegram(0x7B, 1), 0x0A);  // same bit: repeated
    EXPECT_EQ(line.telegram(0x5B, 1), 0x0B);
    EXPECT_EQ(line.telegram(0x7B, 1), 0x0C);
    EXPECT_EQ(line.telegram(0x5B, 1), 0x0A);  // after the last, the first again
    EXPECT_EQ(line.ask(snd_nke_frame(1)), Bytes{kAck});
    EXPECT_EQ(line.telegram(0x5B, 1), 0x0A);  // reset: first telegram, whatever the bit
    EXPECT_EQ(line.telegram(0x7B, 1), 0x0B);
    EXPECT_EQ(line.ask(application_reset_frame(0x73, 1)), Bytes{kAck});
    EXPECT_EQ(line.telegram(0x7B, 1), 0x0A);
    EXPECT_EQ(line.telegram(0x7B, 2), -1);  // nobody there
    Bytes broken = req_ud2_frame(0x5B, 1);
    broken[3] ^= 1;
    EXPECT_EQ(line.ask(broken), Bytes{});  // a wrong checksum is not answered
}

TEST(MBusLine, SelectsMatchDigitsMakerVersionAndMedium) {
    Line line(
        "meter\nid 12345678\nmanufacturer KAM\nversion 1\nmedium 4\ntelegram 04 13 01 00 00 00\n"
        "meter\nid 12345679\nmanufacturer ABB\nversion 1\nmedium 4\ntelegram 04 13 02 00 00 00\n");
    auto select = [&](const char* hex) {
        Bytes f = hex_bytes(std::string("68 0B 0B 68 73 FD 52 ") + hex + " 00 16");
        f[f.size() - 2] = frame_checksum(std::span(f).subspan(4, 11));
        return line.ask(f);
    };
    const Bytes collision = {kAck, kAck, 0x00};
    EXPECT_EQ(select("FF FF FF FF FF FF FF FF"), collision);
    EXPECT_EQ(select("7F 56 34 12 FF FF FF FF"), collision);
    EXPECT_EQ(select("78 56 34 12 FF FF FF FF"), Bytes{kAck});
    EXPECT_EQ(line.telegram(0x7B, 253), 0x01);
    EXPECT_EQ(select("FF FF FF FF 42 04 FF FF"), Bytes{kAck});  // maker ABB
    EXPECT_EQ(line.telegram(0x7B, 253), 0x02);
    EXPECT_EQ(select("FF FF FF FF FF FF 02 FF"), text_bytes(kNoSlave));  // no version 2
    EXPECT_EQ(line.telegram(0x7B, 253), -1);                             // nobody selected
    EXPECT_EQ(select("FF FF FF FF FF FF FF 04"), collision);
    EXPECT_EQ(line.ask(snd_nke_frame(253)), collision);
    EXPECT_EQ(line.telegram(0x7B, 253), -1);  // SND_NKE to 253 ended the selection
}

TEST(MBusLine, AnalyzerCommandsAndTheLineOnlyWhileEnabled) {
    Analyzer analyzer(parse_mbus_line("meter\nprimary 1\nid 1\ntelegram 2F\n").meters);
    bool handled = true;
    EXPECT_FALSE(analyzer.handle(snd_nke_frame(1), handled));
    EXPECT_FALSE(handled);
    EXPECT_FALSE(analyzer.handle(set_line_command(9600, LineParity::Even), handled));
    ASSERT_TRUE(analyzer.handle(text_bytes(kEnableAnalyzer), handled));
    const auto done = analyzer.handle(set_line_command(9600, LineParity::Even), handled);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->bytes, text_bytes(kLineSet));
    EXPECT_EQ(analyzer.baud_rate(), 9600u);
    EXPECT_EQ(analyzer.parity(), 2);
    EXPECT_TRUE(analyzer.handle(snd_nke_frame(1), handled));
    const auto off = analyzer.handle(text_bytes(kDisableAnalyzer), handled);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->bytes, text_bytes(kAnalyzerDisabled));
    EXPECT_FALSE(analyzer.handle(snd_nke_frame(1), handled));
}

}  // namespace
}  // namespace vireon::sim
