// The Modbus access records of variants 1, 1001, 3 and 1003: the record
// bytes, which rows become records, and where they sit in the image.
#include "compiler/modbus_records.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "compiler/compiler_test_util.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::le16;
using test::le32;
using Attrs = std::vector<std::pair<std::string, std::string>>;

std::string row(const Attrs& attrs) {
    std::string xml = "<row";
    for (const auto& [k, v] : attrs) xml += " " + k + "=\"" + v + "\"";
    return xml + "/>";
}

// A register read row of slave 1 that a case changes or extends.
Attrs read_row(const Attrs& changes = {}) {
    Attrs a{{"Enable", "Y"},
            {"IP_Address", "10.0.0.1"},
            {"Port", "502"},
            {"Slave_ID", "1"},
            {"Type", "Holding Register"},
            {"Address", "0"},
            {"NPoint", "1"},
            {"PollTime", "1000"},
            {"MaxError", "0"},
            {"Position", "0"},
            {"Bit", ""},
            {"Swap", "N"},
            {"Mnemonic", ""},
            {"UseFC1516", "N"},
            {"OnChange", "N"},
            {"OnCMD", "N"}};
    for (const auto& [k, v] : changes) {
        bool found = false;
        for (auto& [name, value] : a) {
            if (name == k) value = v, found = true;
        }
        if (!found) a.emplace_back(k, v);
    }
    std::erase_if(a, [](const auto& p) { return p.second == "<absent>"; });
    return a;
}

std::string file(ModbusLink link, const std::vector<Attrs>& reads,
                 const std::vector<Attrs>& writes) {
    const std::string root(link == ModbusLink::Tcp ? modbus::TcpRoot : modbus::RtuRoot);
    std::string xml = "<" + root + "><Modbus_Read>";
    for (const Attrs& r : reads) xml += row(r);
    xml += "</Modbus_Read><Modbus_Write>";
    for (const Attrs& w : writes) xml += row(w);
    return xml + "</Modbus_Write></" + root + ">";
}

struct Read {
    ModbusRecords table;
    std::optional<std::string> error;
};

Read read(ModbusLink link, const std::string& xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    Read r;
    Init_Modbus_Records(r.table);
    r.error = Read_Modbus_Access(&doc, link, r.table);
    return r;
}

// The record bytes of one row as the image holds them.
std::vector<std::uint8_t> record_bytes(const ModbusRecords& table, std::size_t index) {
    ByteImage image(kModbusTableBytes);
    Write_Modbus_Records(table, image, 0);
    const auto b = image.bytes(index * kModbusRecordBytes, kModbusRecordBytes);
    return {b.begin(), b.end()};
}

TEST(ModbusRecords, FunctionCodesByteCountsAndBits) {
    const auto R = ModbusLink::Rtu;
    const auto T = ModbusLink::Tcp;
    struct Case {
        ModbusLink link;
        bool write;
        Attrs changes;
        int code, bytes, bit;
    };
    const Case cases[] = {
        // Register reads: two bytes per point, the start bit ignored by RTU.
        {R, false, {{"NPoint", "10"}, {"Bit", "5"}}, 3, 20, 0},
        {T, false, {{"NPoint", "10"}, {"Bit", "5"}}, 3, 20, 5},
        {T, false, {{"NPoint", "10"}}, 3, 20, 0},
        {R, false, {{"Type", "Input Register"}, {"NPoint", "125"}}, 4, 250, 0},
        {R, false, {{"Type", " input register "}}, 4, 2, 0},
        // Bit reads: one byte per eight points.
        {R, false, {{"Type", "Coil Status"}, {"NPoint", "9"}, {"Bit", "3"}}, 1, 2, 3},
        {T, false, {{"Type", "Input Status"}, {"NPoint", "2000"}, {"Bit", "7"}}, 2, 250, 7},
        {R, false, {{"Type", " coil status"}, {"NPoint", "8"}, {"Bit", "0"}}, 1, 1, 0},
        // Unknown types: RTU reads them as input registers, TCP leaves 0.
        {R, false, {{"Type", "Foo"}, {"NPoint", "3"}}, 4, 6, 0},
        {T, false, {{"Type", " Coil Status"}, {"NPoint", "3"}, {"Bit", "1"}}, 0, 6, 1},
        {T, true, {{"Type", "Foo"}, {"NPoint", "1"}}, 0, 2, 0},
        // Writes: single or multiple function codes.
        {R, true, {{"Type", "Coil Status"}, {"NPoint", "1"}, {"Bit", "2"}}, 5, 1, 2},
        {R,
         true,
         {{"Type", "Coil Status"}, {"NPoint", "1"}, {"Bit", "2"}, {"UseFC1516", "Y"}},
         15,
         1,
         2},
        {T, true, {{"Type", "Coil Status"}, {"NPoint", "17"}, {"Bit", "0"}}, 15, 3, 0},
        {R, true, {{"NPoint", "1"}, {"UseFC1516", "N"}}, 6, 2, 0},
        {T, true, {{"NPoint", "1"}, {"UseFC1516", "y"}}, 16, 2, 0},
        {R, true, {{"NPoint", "1"}, {"UseFC1516", "<absent>"}}, 6, 2, 0},
        {R, true, {{"NPoint", "123"}}, 16, 246, 0},
        {R, true, {{"Type", "Input Register"}, {"NPoint", "2"}}, 16, 4, 0},
    };
    for (const Case& c : cases) {
        const Attrs a = read_row(c.changes);
        const Read r = read(c.link, c.write ? file(c.link, {}, {a}) : file(c.link, {a}, {}));
        ASSERT_FALSE(r.error) << *r.error;
        ASSERT_EQ(r.table.count, 1u);
        const auto b = record_bytes(r.table, 0);
        const std::string where = testing::PrintToString(c.changes);
        EXPECT_EQ(b[9], c.code) << where;
        EXPECT_EQ(b[30], c.bytes) << where;
        EXPECT_EQ(le16(b, 2), std::uint32_t(c.bit)) << where;
    }
}

TEST(ModbusRecords, FieldsAndFlagsOfOneRecord) {
    // A TCP write row with every field set.
    const Attrs w = read_row({{"IP_Address", "192.168.0.10"},
                              {"Port", "0x1F6"},
                              {"Slave_ID", "247"},
                              {"Type", "Coil Status"},
                              {"Address", "65535"},
                              {"NPoint", "16"},
                              {"PollTime", "100000000"},
                              {"MaxError", "7"},
                              {"Position", "1436"},
                              {"Bit", "4"},
                              {"OnChange", "y"},
                              {"OnCMD", "Y"},
                              {"Swap", "Y"}});
    const Read r = read(ModbusLink::Tcp, file(ModbusLink::Tcp, {}, {w}));
    ASSERT_FALSE(r.error) << *r.error;
    const std::vector<std::uint8_t> want{
        0x9C, 0x05,              // Position 1436
        0x04, 0x00,              // Bit
        0x00, 0xE1, 0xF5, 0x05,  // PollTime 100000000
        247,  15,                // slave, function code
        0xFF, 0xFF,              // Address
        16,   0,                 // NPoint
        0xF6, 0x01,              // Port 502
        0x0A, 0x00, 0xA8, 0xC0,  // 192.168.0.10, first octet most significant
        0,    0,    0,    0,     //
        7,    0,    0,    0,     // MaxError
        0,    0,                 //
        2,                       // data bytes
        0x15,                    // OnChange, Swap, OnCMD
    };
    EXPECT_EQ(record_bytes(r.table, 0), want);
}

TEST(ModbusRecords, FlagTextsPerLink) {
    struct Case {
        ModbusLink link;
        const char* on_change;
        const char* swap;
        int flags;
    };
    const Case cases[] = {
        {ModbusLink::Rtu, " Y ", "Y", 0x05},   {ModbusLink::Tcp, " Y ", "Y", 0x04},
        {ModbusLink::Rtu, "y", "y", 0x01},     {ModbusLink::Tcp, "y", " Y", 0x01},
        {ModbusLink::Rtu, "N", "<absent>", 0}, {ModbusLink::Tcp, "YES", "N", 0},
    };
    for (const Case& c : cases) {
        const Attrs w = read_row({{"OnChange", c.on_change}, {"Swap", c.swap}});
        const Read r = read(c.link, file(c.link, {}, {w}));
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(record_bytes(r.table, 0)[31], c.flags) << c.on_change << "/" << c.swap;
    }
    // In read rows only Swap counts.
    const Attrs rd = read_row({{"OnChange", "Y"}, {"OnCMD", "Y"}, {"Swap", "Y"}});
    const Read r = read(ModbusLink::Rtu, file(ModbusLink::Rtu, {rd}, {}));
    EXPECT_EQ(record_bytes(r.table, 0)[31], 0x04);
}

TEST(ModbusRecords, ReadsThenWritesOfTheRowsTheEditorKeeps) {
    for (ModbusLink link : {ModbusLink::Rtu, ModbusLink::Tcp}) {
        const std::string key(modbus_key_attribute(link));
        // Reads: 1, (2 disabled), 3, blank key, 5 (beyond the table's end).
        const std::vector<Attrs> reads{
            read_row({{"Position", "1"}}),
            read_row({{"Position", "2"}, {"Enable", " n"}, {"NPoint", "junk"}}),
            read_row({{"Position", "3"}, {"Enable", " y "}}),
            read_row({{"Position", "4"}, {key, " "}}),
            read_row({{"Position", "5"}}),
        };
        // Writes: 11, 12 (no Enable: enabled), 13.
        const std::vector<Attrs> writes{
            read_row({{"Position", "11"}}),
            read_row({{"Position", "12"}, {"Enable", "<absent>"}}),
            read_row({{"Position", "13"}}),
        };
        const Read r = read(link, file(link, reads, writes));
        ASSERT_FALSE(r.error) << *r.error;
        ASSERT_EQ(r.table.count, 5u);
        const int positions[] = {1, 3, 11, 12, 13};
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(le16(record_bytes(r.table, i), 0), std::uint32_t(positions[i]));
        }
        EXPECT_EQ(record_bytes(r.table, 5), std::vector<std::uint8_t>(32, 0));
    }
}

TEST(ModbusRecords, RefusesWhatItCannotCompile) {
    const auto R = ModbusLink::Rtu;
    const auto T = ModbusLink::Tcp;
    struct Case {
        ModbusLink link;
        Attrs changes;
        std::string error;  // empty: compiles
    };
    const Case cases[] = {
        {R,
         {{"Slave_ID", "one"}},
         "ModbusM_SetAccess.xml: Modbus_Read row 1: Slave_ID \"one\" is not a number."},
        {R,
         {{"MaxError", ""}},
         "ModbusM_SetAccess.xml: Modbus_Read row 1: MaxError \"\" is not a number."},
        {R,
         {{"Type", "Coil Status"}, {"Bit", ""}},
         "ModbusM_SetAccess.xml: Modbus_Read row 1: Bit \"\" is not a number."},
        {T,
         {{"IP_Address", "10.0.0"}},
         "ModbusTCPM_SetAccess.xml: Modbus_Read row 1: IP_Address \"10.0.0\" is not an IP "
         "address."},
        // The TCP master falls back where the gateway has a default.
        {T, {{"MaxError", "x"}, {"Port", "x"}, {"Bit", "x"}}, ""},
    };
    for (const Case& c : cases) {
        const Read r = read(c.link, file(c.link, {read_row(c.changes)}, {}));
        EXPECT_EQ(r.error.value_or(""), c.error);
    }
    const Read fallback = read(T, file(T, {read_row({{"MaxError", "x"}, {"Port", "x"}})}, {}));
    const auto b = record_bytes(fallback.table, 0);
    EXPECT_EQ(le16(b, 14), 502u);
    EXPECT_EQ(le32(b, 24), 0u);

    // A table longer than the editor's 512 rows is refused, not cut.
    std::vector<Attrs> many(513, read_row({{"Enable", "N"}}));
    const Read r = read(R, file(R, {}, many));
    EXPECT_EQ(r.error.value_or(""),
              "ModbusM_SetAccess.xml: Modbus_Write holds more than 512 rows; the table has "
              "room for 512. Delete the rows beyond it and try again.");
    many.pop_back();
    EXPECT_FALSE(read(R, file(R, {}, many)).error);
}

TEST(ModbusCompile, ImageOfTheMasterVariants) {
    for (int variant : {1, 1001, 3, 1003}) {
        const ModbusLink link = *modbus_link(variant);
        test::TempDir dir;
        const std::string name(link == ModbusLink::Tcp ? modbus::TcpFile : modbus::RtuFile);
        test::write_text(dir / name,
                         file(link, {read_row({{"Slave_ID", "5"}}), read_row()},
                              {read_row(), read_row({{"Enable", "N"}}), read_row(), read_row()}));
        test::write_text(dir / "KNX_SetAccess.xml", test::knx_file({{}, {}}));
        const CompileResult r = Compile_Configuration(variant, dir.path());
        ASSERT_TRUE(r.ok()) << r.error;
        const auto& b = r.banks.at(0).bytes;
        ASSERT_EQ(b.size(), 59392u);
        EXPECT_EQ(b[8], 5) << "first record is the first read row";
        EXPECT_EQ(b[4 * 32 + 9], 6) << "fifth record is the last write row";
        EXPECT_EQ(b[5 * 32 + 9], 0);
        // KNX records follow the Modbus records; then the block with its counts,
        // the table addresses and its sum.
        EXPECT_EQ(le32(b, 32768 + 0), 0u);
        const std::size_t block = 57344;
        EXPECT_EQ(le32(b, block + 72), 5u);
        EXPECT_EQ(le32(b, block + 456), 2u);
        EXPECT_EQ(le32(b, block + 196), 0x5A000u);
        EXPECT_EQ(le32(b, block + 444), 0x62000u);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < 2044; ++i) sum += b[block + i];
        EXPECT_EQ(le32(b, block + 2044), sum);
    }
}

TEST(ModbusCompile, MissingTableGivesEmptyRecords) {
    test::TempDir dir;
    const CompileResult r = Compile_Configuration(3, dir.path());
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& b = r.banks.at(0).bytes;
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 32768),
              std::vector<std::uint8_t>(32768, 0));
    EXPECT_EQ(le32(b, 57344 + 72), 0u);
}

TEST(ModbusCompile, UnreadableTableStopsTheCompile) {
    test::TempDir dir;
    test::write_text(dir / "ModbusM_SetAccess.xml",
                     file(ModbusLink::Rtu, {read_row({{"PollTime", "often"}})}, {}));
    // The folder check refuses it first; the compiler on its own says why too.
    EXPECT_FALSE(Compile_Configuration(1, dir.path()).ok());
    const CompileResult r = Compile_Images(1, dir.path());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.banks.empty());
    EXPECT_EQ(r.error,
              "Cannot compile: ModbusM_SetAccess.xml: Modbus_Read row 1: PollTime \"often\" is "
              "not a number.");
}

}  // namespace
}  // namespace vireon
