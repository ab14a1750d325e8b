// What the table checks say about a cell: an empty cell is required (no
// range is quoted), a CANopen index typed without "0x" is reminded that
// indexes are hexadecimal, and sub-index 255 (reserved by CANopen) is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_table.h"
#include "editors/can_frames.h"
#include "editors/canopen_access.h"
#include "editors/devicenet.h"
#include "editors/dmx_defaults.h"
#include "editors/frame_tables.h"
#include "editors/knx_access.h"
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
    std::vector<Cell> row{
        {"Index", "0x2000"}, {"SubIndex", "0"}, {"NByte", "1"}, {"Address_B1", "0"}};
    if (f == CanopenFile::SdoClient) {
        row = {{"Device_ID", "1"}, {"Index", "0x2000"},  {"SubIndex", "0"},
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
        {CanopenFile::SdoServer,
         {{"SubIndex", " "}},
         "Error row 1!! SubIndex is required: the cell is empty"},
        {CanopenFile::SdoClient,
         {{"Index", "1000"}},
         "Error row 1!! [SDO Read] Index must be between 0x1000 and 0xFFFF. Indexes are written "
         "in hexadecimal, for example 0x1000"},
        // Read as hexadecimal it is no index either: no reminder.
        {CanopenFile::SdoServer,
         {{"Index", "8191"}},
         "Error row 1!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
        {CanopenFile::SdoClient,
         {{"SubIndex", "0xFF"}},
         "Error row 1!! [SDO Read] SubIndex must be between 0x00 and 0xFE"},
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
        for (auto [attribute, value] :
             std::vector<std::pair<const char*, const char*>>{{"Enable", "Y"},
                                                              {"Slave_ID", "1"},
                                                              {"Type", "Holding Register"},
                                                              {"Address", "0"},
                                                              {"NPoint", "1"},
                                                              {"PollTime", "100"},
                                                              {"MaxError", "0"},
                                                              {"Position", "0"},
                                                              {"Bit", "0"}}) {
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

// One valid row of a table, one cell emptied: the message names the column
// and says that it is required, and quotes no range.
using Cells = std::vector<std::pair<const char*, const char*>>;

void fill(const TableSchema& schema, Grid& grid, const Cells& cells) {
    for (auto [attribute, value] : cells) grid.cell(1, schema.column_of(attribute)) = value;
}

std::string knx_with(const char* attribute) {
    KnxAccessTable t(13, knx_sizes(13, {}));
    fill(t.schema, t.grid,
         {{"Source_Address", "1.1.1"},
          {"Destination_Address", "1/1/1"},
          {"APCI", "Read"},
          {"Priority", "Normal"},
          {"Format", "None"},
          {"Position", "0"},
          {"Bit_Mode", "No"},
          {"Length", "1"},
          {"TimeOut", "0"}});
    fill(t.schema, t.grid, {{attribute, ""}});
    const auto m = t.check('.', CheckScope::Saved);
    return m ? m->render(TextTable()) : "";
}

std::string can_with(bool send, const char* attribute) {
    CanFrameTable t(send);
    fill(t.schema, t.grid, {{"COBID", "100"}, {"Dim", "1"}, {"Byte1", "0"}});
    if (send) fill(t.schema, t.grid, {{"OnTimer", "Y"}, {"Time", "100"}});
    fill(t.schema, t.grid, {{attribute, ""}});
    const auto m = t.check();
    return m ? m->render(TextTable()) : "";
}

std::string frames_with(FrameKind kind, const char* attribute) {
    FrameTable t(kind);
    const bool receive = frame_info(kind).receive;
    fill(t.schema, t.grid, {{"PGN", "65262"}, {"SA", "1"}});
    if (kind != FrameKind::NmeaReceive && kind != FrameKind::NmeaTransmit)
        fill(t.schema, t.grid, {{"DP", "0"}});
    if (!receive) fill(t.schema, t.grid, {{"Priority", "3"}, {"TP_NByte", "8"}});
    if (kind == FrameKind::J1939Receive)
        fill(t.schema, t.grid, {{"TP", "Y"}, {"TP_Start", "0"}, {"TP_NByte", "8"}});
    fill(t.schema, t.grid, {{attribute, ""}});
    const auto m = check_frame_table(kind, t.grid);
    return m ? m->render(TextTable()) : "";
}

std::string devicenet_with(const char* attribute) {
    DNetNetwork t;
    fill(t.schema, t.grid, {{"ID", "1"}, {"NB_IN", "1"}, {"NB_OUT", "1"}});
    fill(t.schema, t.grid, {{attribute, ""}});
    const auto m = t.check();
    return m ? m->render(TextTable()) : "";
}

std::string dmx_with_empty_value() {
    DmxDefaults t(4);
    t.grid.cell(1, 1) = "";
    const auto m = t.check();
    return m ? m->render(TextTable()) : "";
}

std::string canopen_pdo_with(const char* attribute) {
    const TableSchema schema = canopen_schema(CanopenFile::Pdo, 0);
    Grid grid = make_grid(schema);
    fill(schema, grid,
         {{"COB-ID", "385"}, {"Dimension", "1"}, {"Address_B1", "0"}, {"TimeOut", "0"}});
    fill(schema, grid, {{attribute, ""}});
    const auto m = check_canopen_section(CanopenFile::Pdo, 0, grid);
    return m ? m->render(TextTable()) : "";
}

std::string modbus_with(ModbusLink link, const char* attribute) {
    ModbusAccessTable a(link);
    Cells cells{{"Slave_ID", "1"},   {"Type", "Holding Register"},
                {"Address", "0"},    {"NPoint", "1"},
                {"PollTime", "100"}, {"MaxError", "0"},
                {"Position", "0"},   {"Bit", "0"}};
    if (link == ModbusLink::Tcp)
        cells.insert(cells.end(), {{"IP_Address", "10.0.0.1"}, {"Port", "502"}});
    fill(a.read_schema, a.read, cells);
    fill(a.read_schema, a.read, {{attribute, ""}});
    const auto m = a.check();
    return m ? m->render(TextTable()) : "";
}

TEST(CellMessages, AnEmptyCellOfEveryTableIsRequired) {
    const TextTable en;
    struct Case {
        const char* table;
        std::string said;
        std::string column;  // the header the message names
    } cases[] = {
        {"KNX Position", knx_with("Position"), en[203]},
        {"KNX Length", knx_with("Length"), en[205]},
        {"KNX Source", knx_with("Source_Address"), ""},  // the key: the table ends there
        {"CAN receive Dim", can_with(false, "Dim"), en[1012]},
        {"CAN send Time", can_with(true, "Time"), en[1115]},
        {"J1939 send Priority", frames_with(FrameKind::J1939Transmit, "Priority"),
         en[frame_schema(FrameKind::J1939Transmit)
                .column(frame_schema(FrameKind::J1939Transmit).column_of("Priority"))
                .header_text]},
        {"J1939 receive start", frames_with(FrameKind::J1939Receive, "TP_Start"),
         en[frame_schema(FrameKind::J1939Receive)
                .column(frame_schema(FrameKind::J1939Receive).column_of("TP_Start"))
                .header_text]},
        {"NMEA receive SA", frames_with(FrameKind::NmeaReceive, "SA"),
         en[frame_schema(FrameKind::NmeaReceive)
                .column(frame_schema(FrameKind::NmeaReceive).column_of("SA"))
                .header_text]},
        {"DeviceNet NB_OUT", devicenet_with("NB_OUT"), en[634]},
        {"DMX value", dmx_with_empty_value(), en[dmx_schema(4).column(1).header_text]},
        {"CANopen Address_B1", canopen_pdo_with("Address_B1"),
         en[canopen_schema(CanopenFile::Pdo, 0)
                .column(canopen_schema(CanopenFile::Pdo, 0).column_of("Address_B1"))
                .header_text]},
        {"Modbus Type", modbus_with(ModbusLink::Rtu, "Type"), en[240]},
        {"Modbus TCP Port", modbus_with(ModbusLink::Tcp, "Port"), en[291]},
        {"Modbus TCP IP", modbus_with(ModbusLink::Tcp, "IP_Address"), ""},  // the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        if (c.column.empty()) {
            EXPECT_EQ(c.said, "");
            continue;
        }
        EXPECT_NE(c.said.find("Error row 1!! " + c.column + en[1743]), std::string::npos) << c.said;
        EXPECT_EQ(c.said.find("between"), std::string::npos) << c.said;
        EXPECT_EQ(c.said.find("must be"), std::string::npos) << c.said;
    }
}

}  // namespace
}  // namespace vireon
