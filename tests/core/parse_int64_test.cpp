#include <gtest/gtest.h>

#include <limits>

#include "core/numbers.h"

namespace vireon {
namespace {

TEST(ParseInt64, SameFormsAsTheIntegerRuleOverSixtyFourBits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"4294967295", 4294967295LL},
        {"0xFFFFFFFF", 4294967295LL},
        {"$100000000", 4294967296LL},
        {"  -x10", -16},
        {"+7", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\t5", std::nullopt},
        {"5 ", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_int64(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace vireon
