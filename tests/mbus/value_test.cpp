#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "hex.h"
#include "mbus/mbus_value.h"

namespace vireon {
namespace {

using test::hex_bytes;

TEST(MbusValue, SignedIntegersOfEveryWidth) {
    struct Case {
        const char* bytes;
        std::int64_t value;
    } cases[] = {
        {"7F", 127},
        {"80", -128},
        {"FF", -1},
        {"39 30", 12345},
        {"00 80", -32768},
        {"FF FF 7F", 8388607},
        {"00 00 80", -8388608},
        {"39 30 00 00", 12345},
        {"FE FF FF FF", -2},
        {"00 00 00 00 00 80", -140737488355328},
        {"01 00 00 00 00 00", 1},
        {"FF FF FF FF FF FF FF 7F", std::numeric_limits<std::int64_t>::max()},
        {"00 00 00 00 00 00 00 80", std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(mbus_signed(hex_bytes(c.bytes)), c.value) << c.bytes;
}

TEST(MbusValue, IeeeSingleLeastSignificantByteFirst) {
    EXPECT_FLOAT_EQ(mbus_real(hex_bytes("00 00 C0 3F")), 1.5f);
    EXPECT_FLOAT_EQ(mbus_real(hex_bytes("00 00 20 C1")), -10.0f);
    EXPECT_TRUE(std::isnan(mbus_real(hex_bytes("00 00 C0 7F"))));
}

TEST(MbusValue, BcdWithSignNibble) {
    struct Case {
        const char* bytes;
        double value;
    } cases[] = {
        {"78 56 34 12", 12345678},
        {"23 01 F0", -123},
        {"99", 99},
        {"F5", -5},
        {"34 12 00 00 00 00", 1234},
        {"00 00 00 00 00 F1", -10000000000},
        {"1A", 20},  // a nibble above 9 counts with its value: 1 x 10 + 10
        {"89 67 45 23 01 89 67 45 23", 234567890123456789.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(mbus_bcd(hex_bytes(c.bytes)), c.value) << c.bytes;
}

TEST(MbusValue, ScaleKeepsDecimalsExact) {
    EXPECT_EQ(mbus_scale(12345, -3), 12.345);
    EXPECT_EQ(mbus_scale(1, -12), 1e-12);
    EXPECT_EQ(mbus_scale(12345678, 3), 12345678000.0);
    EXPECT_EQ(mbus_scale(7, 0), 7);
    EXPECT_DOUBLE_EQ(mbus_scale(2, 30), 2e30);
    EXPECT_DOUBLE_EQ(mbus_scale(2, -40), 2e-40);
}

TEST(MbusValue, NumberTextGeneralFormWithSeparator) {
    struct Case {
        double value;
        const char* separator;
        const char* text;
    } cases[] = {
        {12.345, ".", "12.345"},
        {12.345, ",", "12,345"},
        {-0.123, ",", "-0,123"},
        {256, ",", "256"},
        {12345678000, ".", "12345678000"},
        {0.1 + 0.2, ".", "0.3"},  // 15 significant digits
        {1e20, ".", "1e+20"},
        {1.5e-7, ",", "1,5e-07"},
        {-0.0, ".", "0"},
        {9007199254740993.0, ".", "9.00719925474099e+15"},
    };
    for (const Case& c : cases) {
        std::string text;
        append_number(text, c.value, c.separator);
        EXPECT_EQ(text, c.text);
    }
}

TEST(MbusValue, NumberTextMatchesTheGeneralFormForAnyValue) {
    // Scaled whole numbers (the common case, written by a fast path) and
    // arbitrary doubles must read exactly as the 15-digit general form.
    std::mt19937_64 rng(15);
    auto reference = [](double v) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        std::string text(buf, r.ptr);
        return text == "-0" ? std::string("0") : text;
    };
    for (int i = 0; i < 300000; ++i) {
        double v;
        switch (i % 4) {
            case 0: {  // a meter's integer with a decimal scale
                const int digits = static_cast<int>(rng() % 16);
                std::int64_t m = static_cast<std::int64_t>(rng() % 1000000000000000ULL);
                for (int d = digits; d < 15; ++d) m /= 10;
                if (rng() & 1) m = -m;
                v = mbus_scale(static_cast<double>(m), -static_cast<int>(rng() % 16));
                break;
            }
            case 1:  // any bit pattern of a single
                v = mbus_real(std::array<std::uint8_t, 4>{
                    static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                    static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())});
                break;
            case 2:  // small decimals around the exponent-form boundary
                v = mbus_scale(static_cast<double>(rng() % 100000),
                               -static_cast<int>(rng() % 14) - 4);
                break;
            default: {  // any double
                const std::uint64_t bits = rng();
                std::memcpy(&v, &bits, sizeof v);
                break;
            }
        }
        if (std::isnan(v)) continue;
        std::string text;
        append_number(text, v, ".");
        ASSERT_EQ(text, reference(v)) << std::hexfloat << v;
    }
}

TEST(MbusValue, ScaledWholeNumberTextEqualsTheNumberText) {
    // The text of a whole m with a power-of-ten exponent, written from its
    // digits, reads exactly as the text of the scaled double.
    std::mt19937_64 rng(16);
    const std::int64_t edges[] = {0,
                                  1,
                                  -1,
                                  10,
                                  100000,
                                  999999999999999,
                                  -999999999999999,
                                  1000000000000000,
                                  std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max()};
    for (int i = 0; i < 300000; ++i) {
        std::int64_t m;
        if (i < 40 * static_cast<int>(std::size(edges))) {
            m = edges[i % std::size(edges)];
        } else {
            m = static_cast<std::int64_t>(rng() >> (rng() % 64));
            if (rng() & 1) m = -m;
            if (rng() % 3 == 0) m -= m % 1000;  // trailing zeros
        }
        const int exponent = static_cast<int>(rng() % 50) - 30;
        const double value = mbus_scale(static_cast<double>(m), exponent);
        std::string fast, general;
        append_scaled(fast, m, exponent, value, ",");
        append_number(general, value, ",");
        ASSERT_EQ(fast, general) << m << " e" << exponent;
    }
}

TEST(MbusValue, DateAndTimeTexts) {
    std::string g, f, j, i, monday;
    append_date_g(g, 0x05, 0x13);  // day 5, month 3, year (0x13 >> 1) & 0x78 = 8
    EXPECT_EQ(g, "05/03/08");
    append_type_f(f, hex_bytes("09 07 7F 1C"));
    EXPECT_EQ(f, "31/12/11 07:09");
    append_type_j(j, hex_bytes("3B 3B 17"));
    EXPECT_EQ(j, "23:59:59");
    append_type_i(i, hex_bytes("05 04 03 7F 1C 00"));  // weekday 0: no name
    EXPECT_EQ(i, "31/12/11 03:04:05");
    append_type_i(monday, hex_bytes("00 00 2C 7F 1C 00"));
    EXPECT_EQ(monday, "Monday 31/12/11 12:00:00");
}

TEST(MbusValue, TelegramCharactersBecomeUtf8) {
    std::string text;
    for (std::uint8_t c : hex_bytes("6B B0 00")) append_latin1(text, c);
    EXPECT_EQ(text, std::string("k\xC2\xB0\0", 4));
}

}  // namespace
}  // namespace vireon
