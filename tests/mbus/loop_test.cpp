// The record loop: fillers, endings, stop rules, limits and records that run
// past the end of the telegram.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hex.h"
#include "mbus/mbus_decoder.h"

namespace vireon {
namespace {

using test::hex_bytes;
using ::testing::ElementsAre;

struct Decoded {
    RecordsResult result;
    std::vector<TVariable_MBus> list;
    std::vector<std::string> descriptions() const {
        std::vector<std::string> d;
        for (const auto& r : list) d.push_back(r.Desc_Type_Data);
        return d;
    }
};

// Decodes from a heap copy of exactly the area's size, so that the sanitizer
// build sees any read past it.
Decoded decode(const std::string& area, bool wireless = false) {
    const auto bytes = hex_bytes(area);
    auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    Decoded d;
    DecodeOptions options;
    options.wireless = wireless;
    d.result = decode_records({exact.get(), bytes.size()}, d.list, options);
    return d;
}

TEST(MbusLoop, RecordsInTelegramOrderAppendedToTheList) {
    std::vector<TVariable_MBus> list(1);
    const auto bytes = hex_bytes("04 13 39 30 00 00 02 5A 4D 01 0C 06 78 56 34 12");
    const RecordsResult result = decode_records(bytes, list);
    EXPECT_TRUE(result.last);
    EXPECT_EQ(result.end, DecodeEnd::AreaEnd);
    EXPECT_EQ(result.offset, bytes.size());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].Desc_Type_Data, "Volume m3");
    EXPECT_EQ(list[2].Desc_Type_Data, "Flow Temperature °C");
    EXPECT_EQ(list[3].Desc_Type_Data, "Energy Wh");
}

TEST(MbusLoop, IdleFillerSkippedOnWiresKeptInWireless) {
    const std::string area = "2F 2F 04 13 39 30 00 00 2F 02 5A 4D 01";
    const Decoded wired = decode(area);
    EXPECT_THAT(wired.descriptions(), ElementsAre("Volume m3", "Flow Temperature °C"));

    const Decoded wireless = decode(area, true);
    ASSERT_EQ(wireless.list.size(), 5u);
    EXPECT_FALSE(wireless.list[0].Real_Wireless_Var);
    EXPECT_FALSE(wireless.list[1].Real_Wireless_Var);
    EXPECT_TRUE(wireless.list[2].Real_Wireless_Var);
    EXPECT_FALSE(wireless.list[3].Real_Wireless_Var);
    EXPECT_EQ(wireless.list[3].DIF, "$2F");
    EXPECT_EQ(wireless.list[3].type_data, 65535);
    EXPECT_EQ(wireless.list[3].nbyte, 0);
    EXPECT_EQ(wireless.list[4].Desc_Type_Data, "Flow Temperature °C");
}

TEST(MbusLoop, EndMarksStopTheTelegram) {
    // 0x1F: more records follow in the next telegram; manufacturer bytes after it are not read.
    const Decoded more = decode("04 13 39 30 00 00 1F 04 13 01");
    EXPECT_FALSE(more.result.last);
    EXPECT_EQ(more.result.end, DecodeEnd::EndMark);
    EXPECT_EQ(more.result.offset, 6u);
    EXPECT_THAT(more.descriptions(), ElementsAre("Volume m3"));

    const Decoded last = decode("04 13 39 30 00 00 0F 04 13 01");
    EXPECT_TRUE(last.result.last);
    EXPECT_EQ(last.result.end, DecodeEnd::EndMark);
    EXPECT_EQ(last.list.size(), 1u);
}

TEST(MbusLoop, StopRecordsAreNotKept) {
    const char* stoppers[] = {
        "3F 13 01",           // special function DIFs 0x3F..0x7F
        "5F",                 //
        "7F 13 01",           //
        "08 13",              // selection for readout
        "88 00 13",           //
        "04 7E 01 00 00 00",  // any VIF
        "04 FE 00 01 00 00 00",
    };
    for (const char* stopper : stoppers) {
        const Decoded d =
            decode(std::string("04 13 39 30 00 00 ") + stopper + " 04 13 01 00 00 00");
        EXPECT_EQ(d.result.end, DecodeEnd::StopRecord) << stopper;
        EXPECT_TRUE(d.result.last) << stopper;
        EXPECT_EQ(d.result.offset, 6u) << stopper;
        EXPECT_THAT(d.descriptions(), ElementsAre("Volume m3")) << stopper;
    }
}

TEST(MbusLoop, SpecialFunctionWithDifeIsSkipped) {
    // The special-function rule comes before the VIF rule: with VIF 0x7E the
    // record is still skipped, not a stop.
    for (const char* skipped : {"8F 00 13", "8F 00 7E", "9F 80 00 FD 17"}) {
        const Decoded d = decode(std::string(skipped) + " 04 13 39 30 00 00");
        EXPECT_EQ(d.result.end, DecodeEnd::AreaEnd) << skipped;
        ASSERT_EQ(d.list.size(), 1u) << skipped;
        EXPECT_EQ(d.list[0].ValueStr, "12.345") << skipped;
    }
}

TEST(MbusLoop, AtMostTenDifesAndTenVifes) {
    // Ten DIFEs (ten VIFEs), the last without extension bit, are read whole.
    const Decoded difes = decode("84 80 80 80 80 80 80 80 80 80 00 13 39 30 00 00");
    ASSERT_EQ(difes.list.size(), 1u);
    EXPECT_EQ(difes.list[0].num_dife, 10);
    EXPECT_EQ(difes.list[0].VIF, 0x13);
    EXPECT_EQ(difes.list[0].ValueStr, "12.345");

    const Decoded vifes = decode("01 93 A2 A2 A2 A2 A2 A2 A2 A2 A2 22 05");
    ASSERT_EQ(vifes.list.size(), 1u);
    EXPECT_EQ(vifes.list[0].num_vife, 10);
    EXPECT_EQ(vifes.list[0].ValueStr, "0.005");
    EXPECT_EQ(vifes.result.end, DecodeEnd::AreaEnd);
}

TEST(MbusLoop, MoreThanTenDifesOrVifesEndDecodingAtThatRecord) {
    // An eleventh extension byte leaves the VIF (the data) unknown: the record
    // and everything after it would be guesses, so decoding stops there.
    const char* records[] = {
        "84 80 80 80 80 80 80 80 80 80 80 13 39 30 00 00",  // eleven DIFEs
        "01 93 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 22 05",        // eleven VIFEs
        "0D FC 01 41 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 22 00",  // eleven after a unit text
    };
    for (const char* record : records) {
        const Decoded d = decode(std::string("02 5A 4D 01 ") + record + " 02 5A 4D 01");
        EXPECT_EQ(d.result.end, DecodeEnd::TooManyExtensions) << record;
        EXPECT_EQ(d.result.offset, 4u) << record;
        EXPECT_TRUE(d.result.last) << record;
        EXPECT_THAT(d.descriptions(), ElementsAre("Flow Temperature °C")) << record;
    }
    EXPECT_FALSE(decode_end_text(DecodeEnd::TooManyExtensions).empty());
}

TEST(MbusLoop, RecordRunningPastTheEndIsDroppedAndEndsDecoding) {
    const char* tails[] = {
        "84",                    // DIFE missing
        "84 80",                 // second DIFE missing
        "04",                    // VIF missing
        "04 FD",                 // VIFE missing
        "04 93 A2",              // second VIFE missing
        "04 7C",                 // unit length missing
        "04 7C 03 61 62",        // unit text short
        "04 7C 01 61",           // data missing after the unit
        "04 13 39 30 00",        // data one byte short
        "0E 13 01 02 03 04 05",  // 12-digit BCD short
        "0D 13",                 // LVAR missing
        "0D 13 05 41 42",        // ASCII data short
        "0D 13 C9 11",           // BCD data short
        "07 13",                 // no data at all
    };
    for (const char* tail : tails) {
        const Decoded d = decode(std::string("02 5A 4D 01 ") + tail);
        EXPECT_EQ(d.result.end, DecodeEnd::Truncated) << tail;
        EXPECT_EQ(d.result.offset, 4u) << tail;
        EXPECT_TRUE(d.result.last) << tail;
        EXPECT_THAT(d.descriptions(), ElementsAre("Flow Temperature °C")) << tail;
    }
}

TEST(MbusLoop, ReservedLvarKeepsTheRecordAndEndsDecoding) {
    const Decoded d = decode("0D 13 FB 04 13 39 30 00 00");
    EXPECT_EQ(d.result.end, DecodeEnd::ReservedLength);
    EXPECT_EQ(d.result.offset, 3u);
    ASSERT_EQ(d.list.size(), 1u);
    EXPECT_EQ(d.list[0].DataFieldStr, "Variable Length - Reserved");
    EXPECT_EQ(d.list[0].nbyte, 0);
    EXPECT_EQ(d.list[0].ValueStr, "0");
}

TEST(MbusLoop, LongBinaryNumbersTakeTheirWholeLength) {
    // LVAR 0xF0..0xF4: 4 x (LVAR - 0xEC) bytes; 0xF5: 48; 0xF6: 64. The record
    // after one decodes as sent.
    struct Case {
        int lvar;
        int length;
    } cases[] = {{0xF0, 16}, {0xF1, 20}, {0xF4, 32}, {0xF5, 48}, {0xF6, 64}};
    for (const Case& c : cases) {
        char lvar[4];
        std::snprintf(lvar, sizeof lvar, "%02X ", c.lvar);
        std::string area = std::string("0D FD 3B ") + lvar;
        for (int i = 0; i < c.length; ++i) area += "0F ";  // DIF-like filler bytes
        area += "04 13 39 30 00 00";
        const Decoded d = decode(area);
        EXPECT_EQ(d.result.end, DecodeEnd::AreaEnd) << c.lvar;
        ASSERT_EQ(d.list.size(), 2u) << c.lvar;
        EXPECT_EQ(d.list[0].nbyte, c.length);
        EXPECT_EQ(d.list[0].DataFieldStr,
                  "Variable Length - Binary Number with " + std::to_string(c.length) + " Bytes");
        EXPECT_EQ(d.list[0].Desc_Type_Data, "Data Container for Wireless M-Bus Protocol");
        EXPECT_EQ(d.list[1].Desc_Type_Data, "Volume m3");
        EXPECT_EQ(d.list[1].ValueStr, "12.345");
    }
}

TEST(MbusLoop, EmptyAreaDecodesNothing) {
    std::vector<TVariable_MBus> list;
    const RecordsResult r = decode_records({}, list);
    EXPECT_TRUE(r.last);
    EXPECT_EQ(r.end, DecodeEnd::AreaEnd);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace vireon
