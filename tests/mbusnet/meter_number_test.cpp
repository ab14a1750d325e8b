// Wireless meter numbers and key bytes: as printed and typed, as stored in
// M_Bus.xml, and as the compiled image carries them.
#include "mbus/meter_number.h"

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "compiler/compiler_test_util.h"
#include "core/text_table.h"
#include "mbus/mbus_network.h"

namespace vireon {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MeterNumber, TypedAsPrintedStoredInDecimalShownAsPrinted) {
    struct Case {
        std::string typed;
        std::optional<std::uint32_t> field;
        std::string stored;  // empty: refused
    };
    const Case cases[] = {
        {"55667788", 0x55667788, "1432778632"},
        {"99000011", 0x99000011, "-1728053231"},
        {"00000001", 0x1, "1"},
        {" 1234 ", 0x1234, "4660"},  // fewer digits are the low ones
        {"0", 0, "0"},
        {"ABCDEF12", std::nullopt, ""},  // a meter number holds BCD digits only
        {"5566778A", std::nullopt, ""},
        {"123456789", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"5566 7788", std::nullopt, ""},
        {"-1", std::nullopt, ""},
        {"0x12", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto field = parse_meter_number(c.typed);
        EXPECT_EQ(field, c.field) << c.typed;
        if (!field) continue;
        EXPECT_EQ(stored_meter_text(*field), c.stored) << c.typed;
        EXPECT_EQ(meter_number_of_stored(c.stored), meter_number_text(*field)) << c.typed;
    }
    EXPECT_EQ(meter_number_text(0x99000011), "99000011");
    EXPECT_EQ(meter_number_text(0x1234), "00001234");
    EXPECT_EQ(meter_number_text(0xABCDEF12), "ABCDEF12");  // a scan may still find one
    EXPECT_EQ(Message(1645).render(TextTable{}),
              "Error!! The meter number must be the digits printed on the meter: up to 8 digits "
              "from 0 to 9 (for example 55667788)");
}

TEST(MeterNumber, StoredTextsAreShownAsTheCompilerReadsThem) {
    const std::pair<std::string, std::string> cases[] = {
        {"1432778632", "55667788"},   {"-1728053231", "99000011"},
        {"0x55667788", "55667788"},   {"-1412567278", "ABCDEF12"},
        {"2566914065", "2566914065"},  // beyond 32-bit signed: the compiler reads no number
        {"meter", "meter"},           {"", ""},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(meter_number_of_stored(stored), shown);
}

// The number typed as printed on the meter reaches the device as the meter
// sends it: least significant byte first in the wireless record, most
// significant first in the meter record.
TEST(MeterNumber, TypedNumberCompilesToTheMetersBytes) {
    test::TempDir dir;
    TNodo n;
    n.MBus_Type = 0;
    n.wMBus_Add = stored_meter_text(*parse_meter_number("55667788"));
    n.Var_List.push_back(TVariabile{});
    ASSERT_TRUE(save_network({n}, "1.207", dir / "M_Bus.xml"));
    const CompileResult r = Compile_Images(10, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const Bytes& one = r.banks[0].bytes;
    const Bytes& two = r.banks[1].bytes;
    EXPECT_EQ(Bytes(one.begin() + 2048 + 2, one.begin() + 2048 + 6),
              (Bytes{0x88, 0x77, 0x66, 0x55}));
    EXPECT_EQ(Bytes(two.begin() + 13 + 1, two.begin() + 13 + 5), (Bytes{0x55, 0x66, 0x77, 0x88}));
}

TEST(MeterKey, BytesAsTwoHexDigitsAndWholeKeys) {
    const std::pair<std::string, std::optional<std::uint8_t>> typed[] = {
        {"0F", 15},           {"0x0F", 15},       {"0XfF", 255},           {"f", 15},
        {" 7 ", 7},           {"00", 0},          {"100", std::nullopt},   {"0x", std::nullopt},
        {"G1", std::nullopt}, {"", std::nullopt}, {"0x100", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& [text, byte] : typed) EXPECT_EQ(parse_key_byte(text), byte) << text;

    const std::pair<std::string, std::string> stored[] = {
        {"15", "0F"},   {"255", "FF"}, {"0", "00"}, {"0x0F", "0F"},
        {"256", "256"}, {"x", "x"},    {"", ""},
    };
    for (const auto& [text, shown] : stored) EXPECT_EQ(key_byte_of_stored(text), shown) << text;

    std::array<std::uint8_t, 16> ramp{};
    for (std::size_t i = 0; i < 16; ++i) ramp[i] = std::uint8_t(i * 17);
    for (const char* key : {"00112233445566778899AABBCCDDEEFF", "00112233445566778899aabbccddeeff",
                            " 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ",
                            "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"}) {
        EXPECT_EQ(parse_whole_key(key), ramp) << key;
    }
    for (const char* key :
         {"00112233445566778899AABBCCDDEEF", "00112233445566778899AABBCCDDEEFF0",
          "00112233445566778899AABBCCDDEEFG", "0x112233445566778899AABBCCDDEEFF", ""}) {
        EXPECT_FALSE(parse_whole_key(key)) << key;
    }
}

TEST(MeterNumber, NodeCheckRefusesOtherDigitsButKeepsWhatANodeAlreadyHeld) {
    NodeForm w;
    w.wired = false;
    w.man_id = "0x2C2D";
    w.version = "1";
    w.device_type = "7";
    w.key_enable = true;
    w.keys.fill("0x0F");
    w.keys[3] = "0F";
    struct Case {
        std::string address;
        std::optional<std::string> kept;
        std::optional<Message> expected;
    };
    const Case cases[] = {
        {"55667788", std::nullopt, std::nullopt},
        {"ABCDEF12", std::nullopt, Message(1645)},
        {"", std::nullopt, Message(1645)},
        {"ABCDEF12", "ABCDEF12", std::nullopt},  // a scanned number left as it was
        {"ABCDEF13", "ABCDEF12", Message(1645)},
    };
    for (const Case& c : cases) {
        w.address = c.address;
        w.kept_address = c.kept;
        EXPECT_EQ(check_node({}, w, std::nullopt), c.expected) << c.address;
    }
    w.address = "55667788";
    w.keys[9] = "255";  // three digits are no key byte
    EXPECT_EQ(check_node({}, w, std::nullopt), Message(842));
}

}  // namespace
}  // namespace vireon
