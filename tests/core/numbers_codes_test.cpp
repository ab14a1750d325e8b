#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/codes.h"
#include "core/numbers.h"

namespace vireon {
namespace {

TEST(ParseInt, FollowsTheProductsIntegerRule) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {"  12", 12},
        {"\t12", std::nullopt},
        {" \t12", std::nullopt},
        {"-7", -7},
        {"+7", 7},
        {" -$1F", -31},
        {"$ff", 255},
        {"x10", 16},
        {"X10", 16},
        {"0x1A", 26},
        {"0X1a", 26},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"$G", std::nullopt},
        {"2147483648", std::nullopt},
        {"0xFFFFFFFF", std::nullopt},
        {"- 5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_int(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(TextToFloat, AcceptsEitherSeparatorAndRejectsTheRest) {
    struct Case {
        const char* text;
        char sep;
        bool ok;
        float value;
    } cases[] = {
        {"1,5", ',', true, 1.5f},    {"1.5", ',', true, 1.5f},      {"1,5", '.', true, 1.5f},
        {"1.5", '.', true, 1.5f},    {"-0.25", '.', true, -0.25f},  {" 3 ", '.', true, 3.0f},
        {"2e3", '.', true, 2000.0f}, {"1.000,5", ',', false, 1.0f}, {"", '.', false, 1.0f},
        {"abc", '.', false, 1.0f},   {"1e99", '.', false, 1.0f},    {",", '.', false, 1.0f},
    };
    for (const Case& c : cases) {
        float out = -99.0f;
        EXPECT_EQ(Text_To_Float(c.text, c.sep, out), c.ok) << c.text;
        EXPECT_FLOAT_EQ(out, c.value) << c.text;
    }
}

TEST(CheckKnxAddress, GroupAddresses) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"0/0/0", 1},       {"0/0", 1},     {"31/7/255", 0}, {"31/2047", 0}, {"32/0/1", 1},
        {"1/8/0", 1},       {"1/2/3/4", 1}, {"65535", 0},    {"0", 1},       {"1.2.3", 1},
        {" 1 / 2 / 3 ", 0}, {"1/2048", 1},  {"1/x", 1},      {"65536", 1},   {"", 1},
        {"0/0/1", 0},       {"$10/1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check_KNX_Address(c.text, true, false), c.result) << c.text;
        // The allow-zero flag has no effect on group addresses.
        EXPECT_EQ(Check_KNX_Address(c.text, true, true), c.result) << c.text;
    }
}

TEST(CheckKnxAddress, IndividualAddresses) {
    struct Case {
        const char* text;
        bool allow_zero;
        int result;
    } cases[] = {
        {"15.15.255", false, 0}, {"16.0.1", false, 1}, {"0.0.0", true, 0},   {"0.0.0", false, 1},
        {"1.2", false, 1},       {"1/2/3", true, 1},   {"1.2.3.4", true, 1}, {"4660", false, 0},
        {"0", true, 1},          {"1.1.256", true, 1}, {"1..1", true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check_KNX_Address(c.text, false, c.allow_zero), c.result) << c.text;
    }
}

TEST(KeywordCodes, MapCaseInsensitively) {
    EXPECT_EQ(APCI_Code("write"), 128);
    EXPECT_EQ(APCI_Code("7"), 7);
    EXPECT_EQ(APCI_Code("read"), 0);
    EXPECT_EQ(APCI_Code("abc"), 0);
    EXPECT_EQ(Priority_Code("Urgent"), 2);
    EXPECT_EQ(Priority_Code("system"), 0);
    EXPECT_EQ(Priority_Code("LOW"), 3);
    EXPECT_EQ(Priority_Code(""), 1);
    EXPECT_EQ(Swap_Code("swap all"), 0x3000);
    EXPECT_EQ(Swap_Code("Float16 to Int"), 0x7000);
    EXPECT_EQ(Swap_Code("other"), 0);
    EXPECT_TRUE(Has_No_Dot("1/2/3"));
    EXPECT_FALSE(Has_No_Dot("1.2.3"));
    EXPECT_EQ(No_Units_Code(), 95);
}

}  // namespace
}  // namespace vireon
