// Values that are no numbers, variable-length binary numbers, application
// errors and short frames, and the device type names.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "mbus/hex.h"
#include "mbus/mbus_decoder.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_tables.h"
#include "mbus/mbus_value.h"

namespace vireon {
namespace {

using test::hex_bytes;

TVariable_MBus decode_one(const std::string& hex) {
    std::vector<TVariable_MBus> list;
    decode_records(hex_bytes(hex), list);
    EXPECT_EQ(list.size(), 1u) << hex;
    return list.empty() ? TVariable_MBus{} : list[0];
}

// BCD digits must be decimal; only the most significant nibble may be 0xF,
// the minus sign.
TEST(MbusInvalidValues, BcdWithNonDecimalDigitsHasNoValue) {
    const struct {
        const char* record;
        bool valid;
        const char* text;
    } cases[] = {
        {"0C 13 FF FF FF FF", false, "Invalid BCD"},  // all F
        {"0C 13 78 56 34 12", true, "12345.678"},
        {"0B 13 23 01 F0", true, "-0.123"},        // sign nibble
        {"0B 13 23 01 FF", false, "Invalid BCD"},  // sign and an F digit
        {"0A 13 0A 00", false, "Invalid BCD"},     // low nibble A
        {"0A 13 00 A0", false, "Invalid BCD"},     // top nibble A is no sign
        {"0A 13 F0 00", false, "Invalid BCD"},     // F below the top nibble
        {"09 13 99", true, "0.099"},
        {"0E 13 00 00 00 00 00 EE", false, "Invalid BCD"},
        {"0D 13 C2 FF FF", false, "Invalid BCD"},  // variable-length positive BCD
        {"0D 13 C2 34 12", true, "1.234"},
        {"0D 13 D2 34 12", true, "-1.234"},  // variable-length negative BCD
        // Variable-length BCD takes its sign from the LVAR: a top nibble F is
        // no second sign but a non-decimal digit.
        {"0D 13 C2 34 F2", false, "Invalid BCD"},
        {"0D 13 D2 34 F2", false, "Invalid BCD"},
        {"0D 13 C1 F2", false, "Invalid BCD"},
        {"0D 13 D3 00 00 F0", false, "Invalid BCD"},
        {"0D 13 C3 56 34 12", true, "123.456"},
        {"0D 13 D1 09", true, "-0.009"},
        // A date keeps its own text for a value it does not have.
        {"02 6C FF FF", true, "Invalid date"},
    };
    for (const auto& c : cases) {
        const TVariable_MBus r = decode_one(c.record);
        EXPECT_EQ(r.value_valid, c.valid) << c.record;
        EXPECT_EQ(r.ValueStr, c.text) << c.record;
        if (!c.valid) {
            EXPECT_EQ(r.value, 0.0) << c.record;
        }
    }
}

TEST(MbusInvalidValues, InvalidBcdReachesTheWholeFrame) {
    const auto frame = test::long_frame("0C 13 FF FF FF FF 04 13 39 30 00 00");
    const auto d = decode_frame(frame);
    ASSERT_TRUE(d && d->accepted);
    ASSERT_EQ(d->slave.List_Var.size(), 2u);
    EXPECT_FALSE(d->slave.List_Var[0].value_valid);
    EXPECT_TRUE(d->slave.List_Var[1].value_valid);
    EXPECT_EQ(d->slave.List_Var[1].ValueStr, "12.345");
}

// Binary variable-length data: the number when it fits 64 bits, else its
// bytes, most significant first.
TEST(MbusVariableLength, BinaryNumbers) {
    const std::string zeros16 = "00000000000000000000000000000000";
    const struct {
        const char* name;
        std::string record;
        const char* text;
        int nbyte;
    } cases[] = {
        {"one byte", "0D 13 E1 2A", "0.042", 1},
        {"four bytes", "0D 13 E4 39 30 00 00", "12.345", 4},
        {"no VIF scale", "0D FD 17 E2 00 01", "256", 2},
        {"eight bytes", "0D FD 17 E8 FF FF FF FF FF FF FF FF", "18446744073709551615", 8},
        {"twelve bytes, high ones zero", "0D FD 17 EC 01 02 00 00 00 00 00 00 00 00 00 00", "513",
         12},
        {"twelve bytes", "0D FD 17 EC 01 02 03 04 05 06 07 08 09 0A 0B 0C",
         "0x0C0B0A090807060504030201", 12},
        {"sixteen bytes (0xF0)", "0D FD 17 F0 01" + zeros16.substr(2), "1", 16},
        {"no bytes", "0D FD 17 E0", "0", 0},
    };
    for (const auto& c : cases) {
        const TVariable_MBus r = decode_one(c.record);
        EXPECT_EQ(r.ValueStr, c.text) << c.name;
        EXPECT_EQ(r.nbyte, c.nbyte) << c.name;
        EXPECT_TRUE(r.value_valid) << c.name;
    }
    // The long binary lengths of 0xF5 and 0xF6 end the record where the next
    // one starts.
    std::vector<TVariable_MBus> list;
    std::string f5 = "0D FD 17 F5";
    for (int i = 0; i < 48; ++i) f5 += " 00";
    decode_records(hex_bytes(f5 + " 04 13 39 30 00 00"), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].nbyte, 48);
    EXPECT_EQ(list[1].ValueStr, "12.345");
}

// A second reading of the BCD and binary rules, compared over generated
// records (VIF 0xFD 0x17: no scale, so the value text is the number).
std::string model_bcd_text(const std::vector<std::uint8_t>& data) {
    std::string digits;
    bool negative = false;
    for (std::size_t i = data.size(); i-- > 0;) {
        const int high = data[i] >> 4;
        const int low = data[i] & 0x0F;
        if (i + 1 == data.size() && high == 0x0F) {
            negative = true;
        } else {
            if (high > 9) return "Invalid BCD";
            digits += static_cast<char>('0' + high);
        }
        if (low > 9) return "Invalid BCD";
        digits += static_cast<char>('0' + low);
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    return (negative ? "-" : "") + digits.substr(first);
}

std::string model_binary_text(const std::vector<std::uint8_t>& data) {
    for (std::size_t i = 8; i < data.size(); ++i) {
        if (data[i] != 0) {
            std::string text = "0x";
            char pair[3];
            for (std::size_t k = data.size(); k-- > 0;) {
                std::snprintf(pair, sizeof pair, "%02X", data[k]);
                text += pair;
            }
            return text;
        }
    }
    unsigned long long n = 0;
    for (std::size_t i = 0; i < data.size() && i < 8; ++i)
        n |= static_cast<unsigned long long>(data[i]) << (8 * i);
    return std::to_string(n);
}

TEST(MbusInvalidValues, AgreeWithASecondReadingOverGeneratedRecords) {
    std::mt19937 rng(31);
    const int bcd_lengths[][2] = {{0x09, 1}, {0x0A, 2}, {0x0B, 3}, {0x0C, 4}, {0x0E, 6}};
    int invalid = 0;
    for (int n = 0; n < 5000; ++n) {
        const auto& [dif, length] = bcd_lengths[rng() % 5];
        std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
        for (auto& b : data) {
            const auto r = rng() % 16;
            // Mostly decimal digits, sometimes a sign or another nibble.
            b = static_cast<std::uint8_t>(r < 12   ? ((rng() % 10) << 4 | rng() % 10)
                                          : r < 14 ? 0xF0 | rng() % 10
                                                   : rng() % 256);
        }
        std::vector<std::uint8_t> record{static_cast<std::uint8_t>(dif), 0xFD, 0x17};
        record.insert(record.end(), data.begin(), data.end());
        std::vector<TVariable_MBus> list;
        decode_records(record, list);
        ASSERT_EQ(list.size(), 1u);
        const std::string expected = model_bcd_text(data);
        ASSERT_EQ(list[0].ValueStr, expected) << n;
        ASSERT_EQ(list[0].value_valid, expected != "Invalid BCD") << n;
        invalid += list[0].value_valid ? 0 : 1;
    }
    EXPECT_GT(invalid, 500);
    for (int n = 0; n < 2000; ++n) {
        const std::size_t length = rng() % 16;
        std::vector<std::uint8_t> data(length);
        for (auto& b : data) b = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> record{0x0D, 0xFD, 0x17,
                                         static_cast<std::uint8_t>(0xE0 + length)};
        record.insert(record.end(), data.begin(), data.end());
        std::vector<TVariable_MBus> list;
        decode_records(record, list);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0].ValueStr, model_binary_text(data)) << n;
    }
}

std::vector<std::uint8_t> frame_of(const std::string& body) {
    const auto b = hex_bytes(body);
    std::vector<std::uint8_t> f{0x68, static_cast<std::uint8_t>(b.size()),
                                static_cast<std::uint8_t>(b.size()), 0x68};
    std::uint8_t sum = 0;
    for (auto x : b) {
        f.push_back(x);
        sum = static_cast<std::uint8_t>(sum + x);
    }
    f.push_back(sum);
    f.push_back(0x16);
    return f;
}

TEST(MbusShortFrames, ApplicationErrorsAndShortHeaders) {
    const struct {
        const char* name;
        std::string body;  // C, A, CI, ...
        int error;         // -2: no application error
        const char* error_text;
        std::size_t records;
    } cases[] = {
        {"0x70 busy", "08 05 70 08", 8, "Application too busy for handling readout request", 0},
        {"0x70 unimplemented CI", "08 05 70 01", 1, "Unimplemented CI-field", 0},
        {"0x70 reserved code", "08 05 70 7F", 0x7F, "Reserved", 0},
        {"0x70 without code", "08 05 70", -1, "Unspecified error", 0},
        {"0x6E short header", "08 05 6E 11 00 00 00 03", 3, "Too many records", 0},
        {"0x6F long header", "08 05 6F 78563412 2D2C 01 07 11 00 0000 02", 2,
         "Buffer too long, truncated", 0},
        {"0x78 records without header", "08 05 78 04 13 39 30 00 00", -2, "", 1},
        {"0x7A short header", "08 05 7A 11 00 0000 04 13 39 30 00 00 02 FD 17 00 01", -2, "", 2},
        {"0x72 without records", "08 05 72 78563412 2D2C 01 07 11 00 0000", -2, "", 0},
    };
    for (const auto& c : cases) {
        const auto d = decode_frame(frame_of(c.body));
        ASSERT_TRUE(d) << c.name;
        EXPECT_TRUE(d->accepted) << c.name;
        EXPECT_EQ(d->slave.Primary_Addresss, 5) << c.name;
        EXPECT_EQ(d->slave.List_Var.size(), c.records) << c.name;
        if (c.error == -2) {
            EXPECT_FALSE(d->application_error) << c.name;
            continue;
        }
        ASSERT_TRUE(d->application_error) << c.name;
        EXPECT_EQ(d->application_error->code, c.error) << c.name;
        EXPECT_EQ(d->application_error->text, c.error_text) << c.name;
    }
    const auto d = decode_frame(frame_of("08 05 78 04 13 39 30 00 00"));
    EXPECT_EQ(d->slave.List_Var[0].ValueStr, "12.345");
    // A broken checksum is decoded but not accepted; too few bytes are no frame.
    auto bad = frame_of("08 05 70 08");
    bad[bad.size() - 2] ^= 1;
    EXPECT_FALSE(decode_frame(bad)->accepted);
    EXPECT_FALSE(decode_frame(hex_bytes("68 02 02 68 08 05 0D 16")));
}

TEST(MbusTables, DeviceTypeNames) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0x00, "Other"},
        {0x02, "Electricity"},
        {0x06, "Hot Water"},
        {0x07, "Water"},
        {0x0C, "Heat (inlet) "},
        {0x15, "Hot Water (90 °C and above)"},
        {0x16, "Cold Water"},
        {0x19, "A/D Converter"},
        {0x1A, "Smoke detector"},
        {0x1B, "Room sensor"},
        {0x20, "Breaker (electricity)"},
        {0x21, "Valve (gas or water)"},
        {0x25, "Customer unit (display device)"},
        {0x28, "Waste water"},
        {0x31, "Communication controller"},
        {0x32, "Unidirectional repeater"},
        {0x33, "Bidirectional repeater"},
        {0x36, "Radio converter (system side)"},
        {0x37, "Radio converter (meter side)"},
        {0x38, "Other"},
        {0xFF, "Other"},
        {-1, "Other"},
    };
    for (const auto& c : cases) EXPECT_EQ(medium_name(c.code), c.name) << c.code;
    // Every code of the list has a name of its own.
    for (int code = 0x01; code <= 0x37; ++code) EXPECT_NE(medium_name(code), "Other") << code;
}

}  // namespace
}  // namespace vireon
