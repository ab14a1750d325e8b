#include "compiler/parameter_block.h"

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "compiler/read_parameters.h"
#include "compiler_test_util.h"
#include "core/variants.h"
#include "core/xml_io.h"
#include "editors/pargen.h"

namespace vireon {
namespace {

using test::le16;
using test::le32;

// Compiles `pargen` for `variant` and returns the 2048 bytes of its block.
std::vector<std::uint8_t> block_of(int variant, const std::string& pargen_xml,
                                   std::size_t block_offset = 24576) {
    test::TempDir dir;
    if (!pargen_xml.empty()) test::write_text(dir / "ParGen.xml", pargen_xml);
    const CompileResult r = Compile_Configuration(variant, dir.path());
    EXPECT_TRUE(r.ok()) << r.error;
    if (!r.ok()) return std::vector<std::uint8_t>(2048);
    const auto& bytes = r.banks.at(0).bytes;
    return {bytes.begin() + long(block_offset), bytes.begin() + long(block_offset + 2048)};
}

// The block that the compiler's own reading makes of `pargen`, without the
// checks that a compile runs first: how values the checks refuse would be
// stored.
std::vector<std::uint8_t> unchecked_block_of(int variant, const std::string& pargen_xml) {
    ParameterBlock block;
    Set_Default_Parameters(block);
    ParameterExtras extras;
    pugi::xml_document doc;
    std::string fault;
    EXPECT_EQ(parse_xml(pargen_xml, doc, fault), XmlLoad::Ok) << fault;
    KeyReader keys(first_node_root(doc));
    EXPECT_FALSE(Read_Parameters(variant, &keys, block, extras));
    ByteImage image(kParameterBlockBytes);
    Write_Parameter_Block(block, image, 0);
    const auto bytes = image.bytes();
    return {bytes.begin(), bytes.end()};
}

std::uint32_t byte_sum(const std::vector<std::uint8_t>& block) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 2044; ++i) sum += block[i];
    return sum;
}

// A configuration whose parameters were never saved gets what the
// communication window shows for a new one: its IP address, EtherNet/IP
// port and exchange sizes, and the KNX address 1.1.200.
TEST(ParameterBlock, EmptyConfigurationOfVariant13) {
    const auto b = block_of(13, "");
    EXPECT_EQ(std::vector<int>(b.begin() + 40, b.begin() + 52),
              (std::vector<int>{192, 168, 0, 11, 255, 255, 255, 0, 255, 255, 255, 255}));
    EXPECT_EQ(le16(b, 54), 44818u);
    EXPECT_EQ(le16(b, 56), 44818u);
    EXPECT_EQ(le32(b, 116), 496u);
    EXPECT_EQ(le32(b, 120), 500u);
    EXPECT_EQ(le32(b, 444), 0x62000u);
    EXPECT_EQ(le32(b, 448), 0x62000u);
    EXPECT_EQ(le32(b, 480), 0x68800u);
    EXPECT_EQ(le16(b, 462), 0x11C8u);  // 1.1.200
    EXPECT_EQ(le32(b, 0), 125000u);
    EXPECT_EQ(le32(b, 404), 38400u);
    EXPECT_EQ(b[431], 1);
    EXPECT_EQ(le16(b, 478), 512u);
    EXPECT_EQ(le32(b, 2044), byte_sum(b));
    EXPECT_EQ(std::vector<int>(b.begin() + 2044, b.end()), (std::vector<int>{0xC3, 0x14, 0, 0}));
}

// Every product compiles a folder without ParGen.xml to the same banks as
// the folder where OK was pressed in "Set Communication" without a change.
TEST(ParameterBlock, MissingParametersCompileAsTheWindowsDefaultsForEveryProduct) {
    int compiled = 0;
    for (const int variant : valid_variant_codes()) {
        if (!compiler_supports(variant)) continue;
        SCOPED_TRACE("variant " + std::to_string(variant));
        test::TempDir without, with;
        test::write_text(with / "ParGen.xml", pargen_document_text(ParSet(variant)));
        const CompileResult a = Compile_Configuration(variant, without.path());
        const CompileResult b = Compile_Configuration(variant, with.path());
        ASSERT_TRUE(a.ok()) << a.error;
        ASSERT_TRUE(b.ok()) << b.error;
        ASSERT_EQ(a.banks.size(), b.banks.size());
        for (std::size_t i = 0; i < a.banks.size(); ++i) {
            EXPECT_EQ(a.banks[i].file, b.banks[i].file);
            EXPECT_TRUE(a.banks[i].bytes == b.banks[i].bytes) << a.banks[i].file;
        }
        compiled += a.banks.empty() ? 0 : 1;
    }
    EXPECT_GE(compiled, 12);
}

TEST(ParameterBlock, Variant13ReadsItsKeys) {
    const auto b = unchecked_block_of(13, test::pargen({{"EtherNetIP_IP1", "10"},
                                                        {"EtherNetIP_IP2", "300"},
                                                        {"EtherNetIP_GAT1", "10"},
                                                        {"EtherNetIP_EN_GAT", "1"},
                                                        {"EtherNetIP_Port", "1234"},
                                                        {"EtherNetIP_NB_OUT", "$20"},
                                                        {"KNX_ID_DEV", "15.15.255"}}));
    EXPECT_EQ(std::vector<int>(b.begin() + 40, b.begin() + 52),
              (std::vector<int>{10, 44, 0, 11, 255, 255, 255, 0, 10, 168, 0, 1}));
    EXPECT_EQ(le16(b, 54), 44818u);
    EXPECT_EQ(le16(b, 56), 44818u);
    EXPECT_EQ(b[54], 0x12);
    EXPECT_EQ(b[55], 0xAF);
    EXPECT_EQ(le32(b, 116), 496u);
    EXPECT_EQ(le32(b, 120), 32u);
    EXPECT_EQ(le16(b, 462), 0xFFFFu);
    EXPECT_EQ(le32(b, 2044), byte_sum(b));

    const auto no_gateway = block_of(13, test::pargen({{"EtherNetIP_EN_GAT", "0"}}));
    EXPECT_EQ(std::vector<int>(no_gateway.begin() + 48, no_gateway.begin() + 52),
              (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(le16(no_gateway, 462), 0x11C8u) << "missing KNX_ID_DEV";
}

TEST(ParameterBlock, IndividualAddressValue) {
    struct Case {
        const char* text;
        std::uint16_t value;
    } cases[] = {{"15.15.255", 0xFFFF}, {"1.1", 0x1101},   {"abc", 0x1114},
                 {"1.1.200", 0x11C8},   {"4660", 4660},    {" 1 . 2 . 3 ", 0x1203},
                 {"x.y.z", 0x1114},     {"16.0.0", 0x0000}};
    for (const Case& c : cases) EXPECT_EQ(Individual_Address_Value(c.text), c.value) << c.text;
}

TEST(ParameterBlock, VariantKeysAndFixedValues) {
    // Variant 1: bit rates, serial settings.
    {
        ParameterBlock b;
        Set_Default_Parameters(b);
        ParameterExtras extras;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(test::pargen({{"ModbusM_BAUDRATE", "3"},
                                                  {"ModbusM_SERIAL", "0"},
                                                  {"ModbusM_DATABITS", "0"},
                                                  {"ModbusM_STOPBITS", "1"},
                                                  {"ModbusM_Type", "1"}})
                                        .c_str()));
        KeyReader keys(doc.first_child());
        EXPECT_FALSE(Read_Parameters(1, &keys, b, extras));
        EXPECT_EQ(b.u32(400), 9600u);
        EXPECT_EQ(b.u8(97), 1u);
        EXPECT_EQ(b.u8(436), 7u);
        EXPECT_EQ(b.u8(430), 2u);
        EXPECT_EQ(b.u32(1520), 2u);
        EXPECT_EQ(b.u32(196), 0x5A000u);
        EXPECT_EQ(b.u32(32), 1000u);
    }
    EXPECT_EQ(bit_rate(BitRateTable::Modbus, 9), 9600u);
    EXPECT_EQ(bit_rate(BitRateTable::Modbus, default_bit_rate_index(BitRateTable::Modbus)),
              115200u);
    EXPECT_EQ(bit_rate(BitRateTable::CAN, default_bit_rate_index(BitRateTable::CAN)), 1000000u);
    EXPECT_EQ(bit_rate(BitRateTable::CANopen, 3), 100000u);
    EXPECT_EQ(bit_rate(BitRateTable::J1939, -1), 250000u);

    // Variant 12: the command option grows the output area.
    const auto v12 = block_of(12, test::pargen({{"PROFINET_NB_OUT", "100"},
                                                {"PROFINET_EN_ON_COMMAND", "1"},
                                                {"PROFINET_NAME_STA", "gw-1"}}));
    EXPECT_EQ(le32(v12, 1392), 101u);
    EXPECT_EQ(le32(v12, 120), 104u);
    EXPECT_EQ(le32(v12, 1900), 100u);
    EXPECT_EQ(std::string(v12.begin() + 80, v12.begin() + 85), std::string("gw-1\0", 5));

    // Variant 11: the DMX direction picks the channel field.
    const auto v11 = block_of(11, test::pargen({{"DMX_DMX", "0"}, {"DMX_Num_Channels", "100"}}));
    EXPECT_EQ(le16(v11, 476), 100u);
    EXPECT_EQ(le16(v11, 478), 0u);

    // Variant 14: the block alone, no table addresses; without ParGen.xml the
    // KNXnet/IP addresses the communication window shows.
    const auto v14 = block_of(14, "", 0);
    EXPECT_EQ(le16(v14, 462), 0x11C8u);
    EXPECT_EQ(le16(v14, 464), 0x11C9u);
    EXPECT_EQ(le32(v14, 444), 0u);
    EXPECT_EQ(le32(v14, 480), 0u);
    const auto v14k =
        block_of(14, test::pargen({{"KNX_ID_TUNNEL", "1.1.5"}, {"KNX_TUNNEL_PORT", "3671"}}), 0);
    EXPECT_EQ(le16(v14k, 464), 0x1105u);
    EXPECT_EQ(le16(v14k, 470), 3671u);
    EXPECT_EQ(le16(v14k, 462), 0x9001u);

    // Variant 2: diagnostic register and slave address.
    const auto v2 = block_of(2, test::pargen({{"MODBUS_SLAVE_EN_DIAGNOSTIC", "1"},
                                              {"MODBUS_SLAVE_DIAGNOSTIC_REG", "40"}}));
    EXPECT_EQ(le32(v2, 384), 41u);
    EXPECT_EQ(le32(v2, 24), 10u);
    EXPECT_EQ(v2[436], 8);
}

TEST(ParameterBlock, KeyValueIsTheWholeTextOfItsElement) {
    // A comment or a CDATA section inside a hand-edited value does not cut it.
    struct Case {
        const char* key;
        const char* content;
        std::size_t offset;
        std::uint32_t value;  // u16 at the offset
    } cases[] = {
        {"KNX_ID_DEV", "2.2<!-- was 2.2.1 -->.2", 462, 0x2202},
        {"KNX_ID_DEV", "<![CDATA[1.1]]>.5", 462, 0x1105},
        {"PROFINET_NB_IN", "1<!---->23", 116, 123},
        {"PROFINET_NB_OUT", "<![CDATA[4]]><![CDATA[5]]>", 120, 45},
        {"KNX_DELAY_BETWEEN_PACKETS", "<!-- ms -->250", 1900, 250},
    };
    for (const Case& c : cases) {
        const std::string xml =
            std::string("<Par_Gen><") + c.key + ">" + c.content + "</" + c.key + "></Par_Gen>";
        const auto b = block_of(12, xml);
        EXPECT_EQ(le16(b, c.offset), c.value) << c.key << " " << c.content;
    }
    const auto named = block_of(
        12, "<Par_Gen><PROFINET_NAME_STA>gw<![CDATA[-&-]]>1</PROFINET_NAME_STA></Par_Gen>");
    EXPECT_EQ(std::string(named.begin() + 80, named.begin() + 86), std::string("gw-&-1"));
}

TEST(ParameterBlock, NmeaDefaultsDifferWhereTheyShould) {
    ParameterBlock b;
    set_nmea2000_defaults(b);
    EXPECT_EQ(b.u32(0), 250000u);
    EXPECT_EQ(b.u32(4), 250000u);
    EXPECT_EQ(b.u16(16), 0u);
    EXPECT_EQ(b.u8(431), 0u);
    EXPECT_EQ(b.u16(478), 0u);
    EXPECT_EQ(b.u32(12), 9600u);
    EXPECT_EQ(b.u16(460), 3671u);
}

}  // namespace
}  // namespace vireon
