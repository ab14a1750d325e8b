#include "compiler/knx_records.h"

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "compiler_test_util.h"
#include "core/xml_io.h"

namespace vireon {
namespace {

using test::le16;
using test::le32;
using test::lef32;
using test::Row;

struct Compiled {
    std::vector<std::uint8_t> bytes;  // the 1024 records
    std::uint32_t count = 0;
    std::uint32_t reads = 0;
    std::vector<std::uint8_t> record(std::size_t i) const {
        return {bytes.begin() + long(i * 24), bytes.begin() + long(i * 24 + 24)};
    }
    std::uint32_t write_count() const { return count; }
};

// The records that the compiler's reading makes of `rows`, without the
// checks that a compile runs first: how it encodes what it is given.
Compiled compile13(const std::vector<Row>& rows) {
    pugi::xml_document doc;
    std::string fault;
    EXPECT_EQ(parse_xml(test::knx_file(rows), doc, fault), XmlLoad::Ok) << fault;
    KnxRecords records;
    Init_KNX_Records(records);
    const auto error = Read_KNX_Access(&doc, records, {});
    EXPECT_FALSE(error) << *error;
    ByteImage image(kKnxTableBytes);
    Write_KNX_Records(records, image, 0);
    const auto bytes = image.bytes();
    return {{bytes.begin(), bytes.end()}, records.write_count, records.read_count};
}

// The records of a whole compile of variant 11 (checks included).
Compiled compile11(const std::vector<Row>& rows, const std::string& pargen) {
    test::TempDir dir;
    test::write_text(dir / "KNX_SetAccess.xml", test::knx_file(rows));
    test::write_text(dir / "ParGen.xml", pargen);
    const CompileResult r = Compile_Configuration(11, dir.path());
    EXPECT_TRUE(r.ok()) << r.error;
    if (!r.ok()) return {std::vector<std::uint8_t>(kKnxTableBytes)};
    const auto& b = r.banks.at(0).bytes;
    return {
        {b.begin(), b.begin() + long(kKnxTableBytes)}, le32(b, 24576 + 456), le32(b, 24576 + 452)};
}

TEST(KnxRecords, AddressValues) {
    struct Case {
        const char* text;
        bool group;
        std::uint16_t value;
    } cases[] = {{"1/2/3", true, 0x0A03},     {"1/515", true, 0x0A03},
                 {"31/7/255", true, 0xFFFF},  {" 4660 ", true, 4660},
                 {"1 / 2 / 3", true, 0x0A03}, {"x/y", true, 0},
                 {"1.1.10", false, 0x110A},   {"16.1.10", false, 0x010A},
                 {"1.10", false, 0x100A},     {"", false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.group ? knx_group_address_value(c.text) : knx_individual_address_value(c.text),
                  c.value)
            << c.text;
    }
}

TEST(KnxRecords, RowsBecomeRecords) {
    const Compiled c = compile13({
        {{"Enable", " y "},
         {"Destination_Address", "1/2/3"},
         {"Source_Address", "16.1.10"},
         {"Bit_Mode", "3"},
         {"Position", "10"},
         {"MultiplicationFactor", "0,5"},
         {"Priority", "urgent"},
         {"APCI", "read"},
         {"Format", "swap all"},
         {"Length", "2"},
         {"On_Change", "y"},
         {"ReTest", "Y"},
         {"Extended", "Y"},
         {"On_Command", "Y"},
         {"TimeOut", "250"}},
        {{"Enable", "N"}},
        {{"Destination_Address", "1.1.10"},
         {"Bit_Mode", "<absent>"},
         {"Position", "4"},
         {"MultiplicationFactor", "0.5"},
         {"On_Timer", "Y"},
         {"Poll_Time", "abc"},
         {"APCI", "7"},
         {"Priority", "HIGH"}},
        {{"On_Timer", "N"},
         {"Poll_Time", "500"},
         {"MultiplicationFactor", "bad"},
         {"Length", "300"},
         {"Position", "1439"}},
    });
    EXPECT_EQ(c.write_count(), 3u);
    EXPECT_EQ(c.reads, 0u);

    const auto r0 = c.record(0);
    EXPECT_EQ(le32(r0, 4), 250u);
    EXPECT_EQ(r0[8], 2);  // urgent
    EXPECT_EQ(r0[9], 2);
    EXPECT_EQ(le16(r0, 10), 0x0020u | 0x0040 | 0x0001 | 0x0002 | 0x0010 | 0x0008 | 0x3000);
    EXPECT_EQ(le16(r0, 12), 0u);
    EXPECT_EQ(le16(r0, 14), 0x010Au);
    EXPECT_EQ(le16(r0, 16), 0x0A03u);
    EXPECT_EQ(le16(r0, 18), 83u);
    EXPECT_EQ(std::vector<int>(r0.begin() + 20, r0.end()), (std::vector<int>{0, 0, 0, 0x3F}));

    const auto r1 = c.record(1);  // the third row: the disabled one left no record
    EXPECT_EQ(le32(r1, 0), 1000u);
    EXPECT_EQ(le16(r1, 10), 0x0040u) << "no Bit_Mode attribute means bit mode, individual address";
    EXPECT_EQ(le16(r1, 16), 0x110Au);
    EXPECT_EQ(le16(r1, 18), 32u);
    EXPECT_EQ(le16(r1, 12), 7u);
    EXPECT_EQ(r1[8], 1) << "an unknown priority is normal";
    EXPECT_FLOAT_EQ(lef32(r1, 20), 0.5f);

    const auto r2 = c.record(2);
    EXPECT_EQ(le32(r2, 0), 0u);
    EXPECT_FLOAT_EQ(lef32(r2, 20), 1.0f);
    EXPECT_EQ(r2[9], 300 % 256);
    EXPECT_EQ(le16(r2, 18), 1439u);
    EXPECT_EQ(le16(r2, 12), 0x80u);

    // Records past the count are empty: zeros and a factor of 1.0.
    for (std::size_t i : {3u, 1023u}) {
        const auto r = c.record(i);
        EXPECT_EQ(std::vector<int>(r.begin(), r.end()),
                  (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}));
    }
}

TEST(KnxRecords, FactorsAtTheEdgeOfTheFloatRange) {
    // Texts that round to the largest float convert; beyond the rounding
    // boundary the factor is 1.0. The record keeps the float bit pattern.
    struct Case {
        const char* text;
        std::uint32_t bits;
    } cases[] = {
        {"3.4028235e38", 0x7F7FFFFF},   {"-3,4028235e38", 0xFF7FFFFF},
        {"3.40282356e38", 0x7F7FFFFF},  {"340282346638528859811704183484516925440", 0x7F7FFFFF},
        {"3.4028236e38", 0x3F800000},   {"-3.4028236e38", 0x3F800000},
        {"1e39", 0x3F800000},           {"1e-50", 0x00000000},
        {"1.17549435e-38", 0x00800000}, {"0,5", 0x3F000000},
    };
    std::vector<Row> rows;
    for (const Case& c : cases) rows.push_back({{"MultiplicationFactor", c.text}});
    const Compiled compiled = compile13(rows);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(le32(compiled.record(i), 20), cases[i].bits) << cases[i].text;
    }
}

TEST(KnxRecords, DmxOutputClearsApciAndSendFlags) {
    const Row row{{"APCI", "Write"}, {"On_Change", "Y"}, {"On_Command", "Y"}, {"ReTest", "Y"}};
    const Compiled out = compile11({row}, test::pargen({{"DMX_DMX", "1"}}));
    EXPECT_EQ(le16(out.record(0), 12), 0u);
    EXPECT_EQ(le16(out.record(0), 10), 0x0020u | 0x0002);
    const Compiled in =
        compile11({row}, test::pargen({{"DMX_DMX", "0"}, {"DMX_Num_Channels", "100"}}));
    EXPECT_EQ(le16(in.record(0), 12), 0x80u);
    EXPECT_EQ(le16(in.record(0), 10), 0x0020u | 0x0002 | 0x0001 | 0x0008);
}

TEST(KnxRecords, TooManyEnabledRowsAreRefused) {
    std::vector<Row> rows(1025, Row{});
    test::TempDir dir;
    test::write_text(dir / "KNX_SetAccess.xml", test::knx_file(rows));
    CompileResult r = Compile_Configuration(13, dir.path());
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("1025"), std::string::npos) << r.error;
    EXPECT_TRUE(r.banks.empty());

    rows.back()["Enable"] = "N";  // 1024 enabled rows fill the table exactly
    test::write_text(dir / "KNX_SetAccess.xml", test::knx_file(rows));
    r = Compile_Configuration(13, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(le32(r.banks[0].bytes, 24576 + 456), 1024u);
}

TEST(KnxRecords, FileWithoutWriteSectionIsAnEmptyTable) {
    test::TempDir dir;
    test::write_text(dir / "KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Read/></BACnet_to_KNX>");
    const CompileResult r = Compile_Configuration(13, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(le32(r.banks[0].bytes, 24576 + 456), 0u);
}

}  // namespace
}  // namespace vireon
