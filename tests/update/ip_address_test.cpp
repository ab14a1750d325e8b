#include "update/ip_address.h"

#include <gtest/gtest.h>

namespace vireon {
namespace {

TEST(ValidIP, AcceptsFourDecimalBytesAndSplitsThem) {
    struct Case {
        const char* text;
        bool ok;
        std::array<std::string, 4> parts;
    } cases[] = {
        {"192.168.2.205", true, {"192", "168", "2", "205"}},
        {"  10 . 0. 0 .7  ", true, {"10", "0", "0", "7"}},
        {"0.0.0.0", true, {"0", "0", "0", "0"}},
        {"255.255.255.255", true, {"255", "255", "255", "255"}},
        {"010.001.2.3", true, {"010", "001", "2", "3"}},
        {"192.168.2", false, {}},      // three parts
        {"192.168.2.256", false, {}},  // out of range
        {"1.2.3.4.5", false, {}},      // the fourth part is "4.5"
        {"1.2..4", false, {}},         // empty part
        {"1.2.3.-4", false, {}},
        {"1.2.3.0x4", false, {}},
        {"a.b.c.d", false, {}},
        {"", false, {}},
        {"99999999999.1.1.1", false, {}},
    };
    for (const Case& c : cases) {
        std::array<std::string, 4> parts{"x", "x", "x", "x"};
        EXPECT_EQ(Valid_IP(c.text, parts), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(parts, c.parts) << c.text;
        else
            EXPECT_EQ(parts[0], "x") << c.text;  // untouched on failure
    }
}

TEST(ParseIPv4, OnlyStrictDottedLiterals) {
    EXPECT_EQ(parse_ipv4("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(parse_ipv4("010.1.2.3"), 0x0A010203u);  // decimal, as typed in the fields
    EXPECT_EQ(parse_ipv4("255.255.255.255"), 0xFFFFFFFFu);
    for (const char* bad : {"", "1.2.3", "1.2.3.4.", "1.2.3.4.5", " 1.2.3.4", "1.2.3.4 ",
                            "1.2.3.256", "1.2.3.0001", "localhost", "1..3.4", "1.2.3.+4"}) {
        EXPECT_FALSE(parse_ipv4(bad)) << bad;
    }
    EXPECT_EQ(format_ipv4(0xC0A802CDu), "192.168.2.205");
}

}  // namespace
}  // namespace vireon
