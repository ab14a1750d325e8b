// Random, truncated and mutated telegrams: the decoder never fails, keeps
// its results consistent and (in the sanitizer build) never reads a byte
// outside the telegram. Deterministic: fixed seeds.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hex.h"
#include "mbus/mbus_frame.h"

namespace vireon {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80         ? 0
                          : (c >> 5) == 6  ? 1
                          : (c >> 4) == 14 ? 2
                          : (c >> 3) == 30 ? 3
                                           : -1;
        if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += 1 + extra;
    }
    return true;
}

// The identity of a record, enough to compare two decodings.
std::string fingerprint(const TVariable_MBus& r) {
    return r.DIF + "|" + r.DIFE + "|" + std::to_string(r.VIF) + "|" + r.VIFE + "|" + r.totdati +
           "|" + r.Desc_Type_Data + "|" + r.ValueStr + "|" + r.VIF_ASCII;
}

struct Outcome {
    RecordsResult result;
    std::vector<TVariable_MBus> list;
};

// Decodes from a heap block of exactly `bytes.size()` bytes.
Outcome decode_exact(const Bytes& bytes, bool wireless) {
    auto block = std::make_unique<std::uint8_t[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    std::copy(bytes.begin(), bytes.end(), block.get());
    Outcome o;
    DecodeOptions options;
    options.wireless = wireless;
    o.result = decode_records({block.get(), bytes.size()}, o.list, options);
    return o;
}

void check_consistent(const Bytes& area, const Outcome& o) {
    ASSERT_LE(o.result.offset, area.size());
    ASSERT_LE(o.list.size(), area.size());
    if (o.result.end != DecodeEnd::EndMark) {
        EXPECT_TRUE(o.result.last);
    }
    for (const TVariable_MBus& r : o.list) {
        ASSERT_LE(static_cast<std::size_t>(r.nbyte), area.size());
        EXPECT_EQ(r.totdati.size(), 2u * r.nbyte);
        EXPECT_LE(r.num_dife, 10);
        EXPECT_LE(r.num_vife, 10);
        EXPECT_EQ(r.DIFE.size(), 4u * r.num_dife);
        EXPECT_EQ(r.VIFE.size(), 4u * r.num_vife);
        EXPECT_TRUE(valid_utf8(r.Desc_Type_Data));
        EXPECT_TRUE(valid_utf8(r.ValueStr));
        EXPECT_TRUE(valid_utf8(r.VIF_ASCII));
        // Only a text can be empty; numbers and dates always have a value text.
        const bool text = r.dimension == 13 &&
                          r.DataFieldStr.view().starts_with("Variable Length - ASCII String");
        if (r.Real_Wireless_Var && !(text && r.nbyte == 0)) {
            EXPECT_FALSE(r.ValueStr.empty());
        }
    }
}

// Records of many kinds, the material for truncation and mutation.
const char* const kSeeds[] = {
    "04 13 39 30 00 00 0C 06 78 56 34 12 0B 13 23 01 F0 02 FD 17 00 01 02 FB 79 10 27",
    "04 93 3C 01 00 00 00 04 83 FF 01 01 00 00 00 2F 84 91 12 13 01 00 00 00",
    "0D 7C 03 7A 48 6B 03 41 42 43 0D FC 01 56 22 02 31 32 02 6C 7F 1C 04 6D 2A 0D 7F 1C",
    "03 6D 01 02 03 06 6D 05 04 E3 7F 1C 00 0D 13 C9 11 11 11 11 11 11 11 11 01 0D 13 E3 01 02 03",
    "01 83 FC 90 20 05 02 83 6A 7F 1C 0E 13 56 34 12 00 00 F0 07 13 01 00 00 00 00 00 00 00 1F",
    "C4 FF FF FF FF FF FF FF FF FF 7F 13 01 00 00 00 8F 00 13 05 2B 00 00 C0 3F 0D 13 FB",
    "0D FD 3B F0 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 04 93 FF 74 10 27 00 00 04 6D AA "
    "0D 7F 1C 0D FD 0C 03 33 32 31 02 FC 01 41 74 10 27 84 80 80 80 80 80 80 80 80 80 80 13 39",
};

TEST(MbusRobustness, TruncatedAtEveryLengthGivesAPrefixOfTheWholeDecoding) {
    for (const char* seed : kSeeds) {
        const Bytes area = test::hex_bytes(seed);
        for (bool wireless : {false, true}) {
            const Outcome whole = decode_exact(area, wireless);
            for (std::size_t m = 0; m <= area.size(); ++m) {
                const Bytes part(area.begin(), area.begin() + static_cast<long>(m));
                const Outcome o = decode_exact(part, wireless);
                check_consistent(part, o);
                ASSERT_LE(o.list.size(), whole.list.size()) << seed << " at " << m;
                for (std::size_t i = 0; i < o.list.size(); ++i)
                    EXPECT_EQ(fingerprint(o.list[i]), fingerprint(whole.list[i]))
                        << seed << " at " << m;
            }
        }
    }
}

TEST(MbusRobustness, RandomAndMutatedRecordAreas) {
    std::mt19937 rng(20260);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Bytes> seeds;
    for (const char* s : kSeeds) seeds.push_back(test::hex_bytes(s));

    for (int round = 0; round < 200000; ++round) {
        Bytes area;
        switch (round % 3) {
            case 0: {  // random bytes, biased towards extension bits and long lengths
                const int n = std::uniform_int_distribution<int>(0, 260)(rng);
                for (int i = 0; i < n; ++i)
                    area.push_back(static_cast<std::uint8_t>(byte(rng) | (i % 3 == 1 ? 0x80 : 0)));
                break;
            }
            case 1: {  // a seed with a few bytes replaced
                area = seeds[round % seeds.size()];
                const int changes = std::uniform_int_distribution<int>(1, 6)(rng);
                for (int k = 0; k < changes; ++k)
                    area[std::uniform_int_distribution<std::size_t>(0, area.size() - 1)(rng)] =
                        static_cast<std::uint8_t>(byte(rng));
                break;
            }
            default: {  // pieces of seeds glued together and cut anywhere
                for (int k = 0; k < 3; ++k) {
                    const Bytes& s =
                        seeds[std::uniform_int_distribution<std::size_t>(0, seeds.size() - 1)(rng)];
                    const std::size_t from =
                        std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(rng);
                    area.insert(area.end(), s.begin() + static_cast<long>(from), s.end());
                }
                area.resize(std::uniform_int_distribution<std::size_t>(0, area.size())(rng));
                break;
            }
        }
        const Outcome o = decode_exact(area, round % 2 == 0);
        check_consistent(area, o);
        if (::testing::Test::HasFailure()) {
            std::string hex;
            for (std::uint8_t b : area)
                hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
            FAIL() << "area " << hex;
        }
    }
}

TEST(MbusRobustness, RandomFramesOfEveryLength) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t n = 0; n <= 300; ++n) {
        for (int k = 0; k < 20; ++k) {
            Bytes frame(n);
            for (auto& b : frame) b = static_cast<std::uint8_t>(byte(rng));
            auto block = std::make_unique<std::uint8_t[]>(n + 1);
            std::copy(frame.begin(), frame.end(), block.get());
            const std::span<const std::uint8_t> exact(block.get(), n);
            const auto decoded = decode_frame(exact);
            // Long enough for the fixed data header, or for a frame without it.
            if (n >= kFrameHeaderSize) {
                EXPECT_TRUE(decoded);
            }
            if (n < kShortestLongFrame) {
                EXPECT_FALSE(decoded);
            }
            if (decoded) {
                EXPECT_LE(decoded->records.offset, n - kShortestLongFrame);
            }
        }
    }
}

}  // namespace
}  // namespace vireon
