// What the table checks say about a cell: an empty cell is required (no
// range is quoted), a CANopen index typed without "0x" is reminded that
// indexes are hexadecimal, and sub-index 255 (reserved by CANopen) is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_table.h"
#include "editors/canopen_access.h"
#include "editors/modbus_access.h"
#include "editors/table.h"

namespace vireon {
namespace {

struct Cell {
    const char* attribute;
    const char* value;
};

// An SDO server read row with every cell valid, then the case's cells.
std::string check_sdo_row(CanopenFile f, const std::vector<Cell>& cells) {
    const TableSchema schema = canopen_schema(f, 0);
    Grid grid = make_grid(schema);
    std::vector<Cell> row{{"Index", "0x2000"}, {"SubIndex", "0"}, {"NByte", "1"},
                          {"Address_B1", "0"}};
    if (f == CanopenFile::SdoClient) {
        row = {{"Device_ID", "1"}, {"Index", "0x2000"}, {"SubIndex", "0"},
               {"NByte", "1"},     {"Poll_Time", "100"}, {"Address_B1", "0"}};
    }
    row.insert(row.end(), cells.begin(), cells.end());
    for (const Cell& c : row) grid.cell(1, schema.column_of(c.attribute)) = c.value;
    const auto m = check_canopen_section(f, 0, grid);
    return m ? m->render(TextTable()) : "";
}

TEST(CellMessages, CanopenCellsSayWhatIsWrong) {
    struct Case {
        CanopenFile file;
        std::vector<Cell> cells;
        std::string said;  // empty: the row passes
    } cases[] = {
        {CanopenFile::SdoServer, {}, ""},
        {CanopenFile::SdoServer, {{"SubIndex", "254"}}, ""},
        {CanopenFile::SdoServer,
         {{"Index", "2000"}},
         "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF. Indexes are "
         "written in hexadecimal, for example 0x2000"},
        {CanopenFile::SdoServer,
         {{"Index", "0x1000"}},
         "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
        {CanopenFile::SdoServer, {{"Index", "8192"}}, ""},  // decimal 0x2000 stays valid
        {CanopenFile::SdoServer,
         {{"SubIndex", "255"}},
         "Error row 1!! [SDO in Read] SubIndex must be between 0x00 and 0xFE"},
        {CanopenFile::SdoServer, {{"SubIndex", " "}}, "Error row 1!! SubIndex is required: the cell is empty"},
        {CanopenFile::SdoClient,
         {{"Index", "1000"}},
         "Error row 1!! [SDO Read] Index must be between 0x1000 and 0xFFFF. Indexes are written "
         "in hexadecimal, for example 0x1000"},
        // Read as hexadecimal it is no index either: no reminder.
        {CanopenFile::SdoServer,
         {{"Index", "8191"}},
         "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
        {CanopenFile::SdoClient, {{"SubIndex", "0xFF"}}, "Error row 1!! [SDO Read] SubIndex must be between 0x00 and 0xFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(check_sdo_row(c.file, c.cells), c.said);
    }
}

TEST(CellMessages, AnEmptyModbusCellIsRequiredAndAFilledOneKeepsItsRange) {
    struct Case {
        const char* attribute;
        const char* value;
        std::string said;
    } cases[] = {
        {"Address", "", "Error row 1!! Address is required: the cell is empty"},
        {"Address", "70000", "between 0 and 65535"},
        {"NPoint", "", "Error row 1!! "},
        {"Position", "", " is required: the cell is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute + std::string("=") + c.value);
        ModbusAccessTable a(ModbusLink::Rtu);
        const TableSchema& schema = a.read_schema;
        Grid& grid = a.read;
        for (auto [attribute, value] : std::vector<std::pair<const char*, const char*>>{
                 {"Enable", "Y"}, {"Slave_ID", "1"}, {"Type", "Holding Register"}, {"Address", "0"},
                 {"NPoint", "1"}, {"PollTime", "100"}, {"MaxError", "0"}, {"Position", "0"}, {"Bit", "0"}}) {
            if (schema.column_of(attribute) > 0) grid.cell(1, schema.column_of(attribute)) = value;
        }
        grid.cell(1, schema.column_of(c.attribute)) = c.value;
        const auto m = a.check();
        ASSERT_TRUE(m);
        const std::string text = m->render(TextTable());
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_EQ(text.find("between") == std::string::npos, std::string(c.value).empty()) << text;
    }
}

}  // namespace
}  // namespace vireon
