#include "editors/frame_tables.h"

#include <array>
#include <stdexcept>

#include "core/numbers.h"
#include "core/xml_io.h"

namespace vireon {
namespace {

using K = CellKind;

ColumnSchema col(int header, std::string attribute, K kind, int width, std::string missing = "") {
    ColumnSchema c;
    c.header_text = header;
    c.attribute = std::move(attribute);
    c.kind = kind;
    c.width = width;
    c.missing_value = std::move(missing);
    return c;
}

ColumnSchema box(int header, std::string attribute, int width) {
    return col(header, std::move(attribute), K::CheckBox, width, "N");
}

ColumnSchema data_page(int header) {
    ColumnSchema c = col(header, "DP", K::FixedList, 64);
    c.choices = {"0", "1"};
    return c;
}

ColumnSchema row_number(int header) {
    ColumnSchema c;
    c.header_text = header;
    c.width = 32;
    return c;
}

TableSchema schema_of(FrameKind kind) {
    TableSchema s;
    s.data_rows = frames::Rows;
    switch (kind) {
        case FrameKind::J1939Receive:
            s.columns = {row_number(671),
                         data_page(672),
                         col(673, "PGN", K::Text, 64),
                         col(674, "SA", K::Text, 84),
                         box(675, "TP", 96),
                         col(676, "TP_Start", K::Text, 64),
                         col(677, "TP_NByte", K::Text, 56),
                         box(678, "Delete", 72),
                         box(976, "OnRequest", 72),
                         col(977, "OnReq_Time", K::Text, 72, "1000"),
                         col(679, "Mnemonic", K::Text, 200)};
            s.key_column = 2;
            break;
        case FrameKind::J1939Transmit:
            s.columns = {row_number(698),
                         col(699, "Priority", K::Text, 56),
                         data_page(700),
                         col(701, "PGN", K::Text, 64),
                         col(702, "SA", K::Text, 84),
                         col(704, "TP_NByte", K::Text, 64, "8"),
                         box(705, "On_Request", 64),
                         box(703, "On_Data_Change", 72),
                         box(708, "On_Timer", 64),
                         col(706, "SendTimer", K::Text, 72),
                         col(707, "Mnemonic", K::Text, 150)};
            s.key_column = 3;
            break;
        case FrameKind::NmeaReceive:
            s.columns = {row_number(1614),
                         col(1615, "PGN", K::Text, 72),
                         col(1616, "SA", K::Text, 84),
                         box(1617, "TP", 96),
                         box(1618, "FP", 72),
                         col(1619, "TP_Start", K::Text, 64),
                         col(1620, "TP_NByte", K::Text, 56),
                         box(1621, "Delete", 72),
                         col(1622, "Mnemonic", K::Text, 240)};
            s.key_column = 1;
            break;
        case FrameKind::NmeaTransmit:
            s.columns = {row_number(1714),
                         col(1715, "Priority", K::Text, 56),
                         col(1716, "PGN", K::Text, 72),
                         col(1717, "SA", K::Text, 84),
                         box(1718, "FP", 64),
                         col(1719, "TP_NByte", K::Text, 64),
                         box(1720, "On_Request", 56),
                         box(1721, "On_Data_Change", 72),
                         box(1722, "On_Timer", 56),
                         col(1723, "SendTimer", K::Text, 72),
                         col(1724, "Mnemonic", K::Text, 110)};
            s.key_column = 2;
            break;
    }
    return s;
}

constexpr std::array<FrameTableInfo, 4> kInfo{{
    {FrameKind::J1939Receive,
     true,
     false,
     "J1939_Rec_Frames.xml",
     "Receive_J1939",
     "1.100",
     665,
     666,
     667,
     668,
     669,
     670,
     877,
     878,
     687,
     -1,
     -1,
     true,
     876,
     337,
     680},
    {FrameKind::J1939Transmit,
     false,
     false,
     "J1939_Send_Frames.xml",
     "Receive_J1939",
     "1.100",
     692,
     693,
     694,
     695,
     696,
     697,
     877,
     878,
     718,
     -1,
     -1,
     true,
     800,
     337,
     709},
    {FrameKind::NmeaReceive,
     true,
     true,
     "NMEA_Rec_Frames.xml",
     "Receive_NMEA_2000",
     "1.000",
     1600,
     1601,
     1602,
     1603,
     1604,
     1605,
     1606,
     1607,
     1643,
     1608,
     1623,
     true,
     810,
     337,
     1631},
    {FrameKind::NmeaTransmit,
     false,
     true,
     "NMEA_Send_Frames.xml",
     "Receive_NMEA_2000",
     "1.000",
     1700,
     1701,
     1702,
     1703,
     1704,
     1705,
     1706,
     1707,
     1742,
     1708,
     1725,
     true,
     810,
     337,
     1735},
}};

const std::string& cell_of(FrameKind kind, const Grid& grid, int row, std::string_view attribute) {
    const int c = frame_schema(kind).column_of(attribute);
    if (c < 0) throw std::logic_error("frame table without column " + std::string(attribute));
    return grid.cell(row, c);
}

bool ticked(const std::string& cell) {
    return cell == "Y";
}

std::optional<std::int32_t> number_in(const std::string& cell, std::int32_t lo, std::int32_t hi) {
    const auto v = parse_int(cell);
    if (v && *v >= lo && *v <= hi) return v;
    return std::nullopt;
}

// The rule texts of one table.
struct Rules {
    int prefix;
    int priority, data_page, pgn, source;
    std::int32_t pgn_max, source_max;
    // Receive: protocol start / sum, fast packet start / sum, plain both / sum,
    // request time.
    int tp_start, tp_sum, fp_start, fp_sum, both, plain_sum, request_time;
    // Transmit: byte count, send timer.
    int num_byte, send_timer;
    std::int32_t num_byte_min;
    int total;
};

const Rules& rules_of(FrameKind kind) {
    static const std::array<Rules, 4> rules{{
        {680, -1, 681, 682, 683, 65535, 239, 684, 685, -1, -1, 688, 691, 978, -1, -1, 0, 686},
        {709, 710, 711, 712, 713, 131071, 255, -1, -1, -1, -1, -1, -1, -1, 714, 717, 1, 715},
        {1631, -1, -1, 1632, 1633, 131071, 239, 1634, 1635, 1636, 1637, 1638, 1641, -1, -1, -1, 0,
         1642},
        {1735, 1736, -1, 1737, 1738, 131071, 239, -1, -1, -1, -1, -1, -1, -1, 1739, 1741, 0, 1740},
    }};
    return rules[std::size_t(kind)];
}

// The longest parameter group the transport protocol carries, and the
// longest fast-packet message.
constexpr std::int32_t kTransportMax = 1785;
constexpr std::int32_t kFastPacketMax = 223;
// A single frame.
constexpr std::int32_t kFrameBytes = 8;
constexpr std::int32_t kRequestTimeMax = 10000000;
constexpr std::int32_t kSendTimerMax = 65535;

// Start byte and byte count of a multi-frame message: the start within the
// message, the kept bytes not beyond its end.
void check_message_part(const Rules& r, const TableSchema& schema, int row,
                        const std::string& start, const std::string& count, std::int32_t limit,
                        int start_text, int sum_text, std::optional<Message>& fault) {
    const auto s = number_in(start, 0, limit);
    if (!s) {
        fault =
            cell_failure(schema, schema.column_of("TP_Start"), start, r.prefix, row, start_text);
        return;
    }
    const auto n = number_in(count, 0, limit);
    if (!n || *s + *n > limit) {
        fault = cell_failure(schema, schema.column_of("TP_NByte"), count, r.prefix, row, sum_text);
    }
}

// A single frame: the whole frame when both cells are empty, otherwise a
// part of it that lies inside its 8 bytes. A negative start or count would
// move the kept bytes outside the frame and the next frames' positions
// backwards, so each part must be 0 or more besides the sum rule.
void check_frame_part(const Rules& r, int row, const std::string& start, const std::string& count,
                      std::optional<Message>& fault) {
    const bool has_start = !trim(start).empty();
    const bool has_count = !trim(count).empty();
    if (!has_start && !has_count) return;
    if (has_start != has_count) {
        fault = row_message(r.prefix, row, r.both);
        return;
    }
    const auto s = number_in(start, 0, kFrameBytes);
    const auto n = number_in(count, 0, kFrameBytes);
    if (!s || !n || *s + *n > kFrameBytes) fault = row_message(r.prefix, row, r.plain_sum);
}

Message total_message(const Rules& r) {
    Message m(r.total);
    m.literal(std::to_string(frames::MaxBytes));
    return m;
}

}  // namespace

const FrameTableInfo& frame_info(FrameKind kind) {
    return kInfo[std::size_t(kind)];
}

const TableSchema& frame_schema(FrameKind kind) {
    static const std::array<TableSchema, 4> schemas{
        schema_of(FrameKind::J1939Receive), schema_of(FrameKind::J1939Transmit),
        schema_of(FrameKind::NmeaReceive), schema_of(FrameKind::NmeaTransmit)};
    return schemas[std::size_t(kind)];
}

int frame_row_bytes(FrameKind kind, const Grid& grid, int row) {
    return int_or(cell_of(kind, grid, row, "TP_NByte"), kFrameBytes);
}

std::optional<Message> check_frame_table(FrameKind kind, const Grid& grid) {
    const FrameTableInfo& info = frame_info(kind);
    const Rules& r = rules_of(kind);
    const TableSchema& schema = frame_schema(kind);
    const int extent = table_extent(schema, grid);
    auto cell = [&](int row, std::string_view a) -> const std::string& {
        return cell_of(kind, grid, row, a);
    };
    long long total = 0;
    for (int row = 1; row <= extent; ++row) {
        // An empty cell is reported as required, not as out of range.
        auto fail = [&](std::string_view attribute, int text, const std::string& limit = {}) {
            return cell_failure(schema, schema.column_of(attribute), cell(row, attribute), r.prefix,
                                row, text, limit);
        };
        if (!info.receive && !number_in(cell(row, "Priority"), 0, 7))
            return fail("Priority", r.priority);
        // The data page becomes one bit of the identifier: any other number
        // would land in the priority bits.
        if (!info.nmea && !number_in(cell(row, "DP"), 0, 1)) return fail("DP", r.data_page);
        if (!number_in(cell(row, "PGN"), 0, r.pgn_max)) return fail("PGN", r.pgn);
        if (!number_in(cell(row, "SA"), 0, r.source_max)) return fail("SA", r.source);
        if (info.receive) {
            const std::string& start = cell(row, "TP_Start");
            const std::string& count = cell(row, "TP_NByte");
            std::optional<Message> fault;
            if (ticked(cell(row, "TP"))) {
                check_message_part(r, schema, row, start, count, kTransportMax, r.tp_start,
                                   r.tp_sum, fault);
            } else if (info.nmea && ticked(cell(row, "FP"))) {
                check_message_part(r, schema, row, start, count, kFastPacketMax, r.fp_start,
                                   r.fp_sum, fault);
            } else {
                check_frame_part(r, row, start, count, fault);
            }
            if (fault) return fault;
        } else if (!number_in(cell(row, "TP_NByte"), r.num_byte_min, frames::MaxBytes)) {
            return fail("TP_NByte", r.num_byte, std::to_string(frames::MaxBytes));
        }
        // The total counts what the compiler places in the exchange memory.
        total += frame_row_bytes(kind, grid, row);
        if (total > frames::MaxBytes) return total_message(r);
        if (info.receive && !info.nmea && ticked(cell(row, "OnRequest")) &&
            !number_in(cell(row, "OnReq_Time"), 0, kRequestTimeMax)) {
            return fail("OnReq_Time", r.request_time);
        }
        if (!info.receive && ticked(cell(row, "On_Timer")) &&
            !number_in(cell(row, "SendTimer"), 1, kSendTimerMax)) {
            return fail("SendTimer", r.send_timer);
        }
    }
    return std::nullopt;
}

FrameTable::FrameTable(FrameKind k) : kind(k), schema(frame_schema(k)), grid(make_grid(schema)) {}

const std::string& FrameTable::cell(int row, std::string_view attribute) const {
    return cell_of(kind, grid, row, attribute);
}

void FrameTable::reset() {
    reset_rows(schema, grid);
}

TableLoad FrameTable::load(const std::filesystem::path& path) {
    reset();
    TableLoad result;
    pugi::xml_document doc;
    result.file = load_xml_file(path, doc, &result.file_error);
    if (result.file != XmlLoad::Ok) return result;
    const pugi::xml_node root = first_node_root(doc);
    if (!root) {
        result.file = XmlLoad::Malformed;
        result.file_error = "\"" + path.filename().string() + "\" does not start with an element";
        return result;
    }
    result = load_table_rows(root, schema, grid);
    if (kind != FrameKind::J1939Transmit) return result;
    // J1939 send rows of older files: an empty byte count is a whole frame,
    // and the single trigger word `T_Type` stands for the three trigger boxes.
    const int count = schema.column_of("TP_NByte");
    const int request = schema.column_of("On_Request");
    const int change = schema.column_of("On_Data_Change");
    const int timer = schema.column_of("On_Timer");
    int row = 0;
    for (pugi::xml_node node = root.first_child(); node && row < result.rows_loaded;
         node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        ++row;
        if (grid.cell(row, count).empty()) grid.set(row, count, "8");
        const pugi::xml_attribute type = node.attribute("T_Type");
        if (!type) continue;
        const std::string word = to_upper_ascii(type.value());
        grid.set(row, request, "N");
        grid.set(row, change, word == "ON DATA CHANGE" ? "Y" : "N");
        grid.set(row, timer, word == "ON TIMER" ? "Y" : "N");
    }
    return result;
}

pugi::xml_document FrameTable::document() const {
    const FrameTableInfo& info = frame_info(kind);
    const TableSection sections[] = {{"", &schema, &grid}};
    return table_document(info.root, info.version, sections);
}

WriteResult FrameTable::save(const std::filesystem::path& path) const {
    return save_xml_file(document(), path);
}

std::string frame_load_problem(const TableLoad& loaded, std::string_view file) {
    if (loaded.file == XmlLoad::Malformed) return loaded.file_error;
    if (loaded.rows_not_loaded > 0) {
        return "\"" + std::string(file) + "\" holds more rows than the table's " +
               std::to_string(frames::Rows) + ": " + std::to_string(loaded.rows_not_loaded) +
               (loaded.rows_not_loaded == 1 ? " row is" : " rows are") + " not part of it";
    }
    return "";
}

}  // namespace vireon
