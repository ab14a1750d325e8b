#include "editors/can_frames.h"

#include "core/numbers.h"

namespace vireon {
namespace {

constexpr int kMaxTime = 100000000;
constexpr int kMaxCobId11 = 2047;
constexpr int kMaxCobId29 = 536870911;
// Loaded in place of a missing send Time: becomes "0" or "" once the row's
// OnTimer is known.
constexpr std::string_view kTimeMissing = "\x01";

// Text-table indices of the messages of one window.
struct CanTexts {
    int error_row;
    int cob_id_11;
    int cob_id_29;
    int dimension;
    int time;
    int byte_texts[8];
    int or_none;
};
constexpr CanTexts kReceiveTexts{
    1044, 1045, 1046, 1047, 1048, {1049, 1051, 1052, 1053, 1054, 1055, 1056, 1057}, 1050};
constexpr CanTexts kSendTexts{
    1147, 1148, 1149, 1150, 1151, {1152, 1154, 1155, 1156, 1157, 1158, 1159, 1160}, 1153};

// CAN columns may be missing from a file unless told otherwise.
ColumnSchema column(int header, std::string attribute, CellKind kind, int width,
                    std::optional<std::string> missing = std::string()) {
    ColumnSchema c = table_column(header, std::move(attribute), kind, width);
    c.missing_value = std::move(missing);
    return c;
}

std::vector<std::string> byte_choices() {
    std::vector<std::string> list{std::string(can::None)};
    for (std::string& n : number_choices(can::MemoryBytes)) list.push_back(std::move(n));
    return list;
}

void add_byte_columns(TableSchema& s, int first_header) {
    const std::vector<std::string> choices = byte_choices();
    for (int k = 0; k < 8; ++k) {
        ColumnSchema c =
            column(first_header + k, "Byte" + std::to_string(k + 1), CellKind::FixedList, 52);
        c.choices = choices;
        s.columns.push_back(std::move(c));
    }
}

ColumnSchema type_column(int header, std::string missing) {
    ColumnSchema c = column(header, "CAN_Type", CellKind::FixedList, 96, std::move(missing));
    c.choices = {std::string(can::Type11), std::string(can::Type29)};
    return c;
}

ColumnSchema enable_column(int header) {
    ColumnSchema c = column(header, "Enable", CellKind::CheckBox, 44, "Y");
    c.reset_value = "Y";
    return c;
}

// The columns a check reads, by meaning, for either table.
struct CanLayout {
    int enable, cob_id, type, dim, byte1;
    int time;      // TimeOut (receive) or Time (send)
    int on_timer;  // -1: the time is always checked
};
constexpr CanLayout kReceiveLayout{can::REnable, can::RCobID,   can::RType, can::RDim,
                                   can::RByte1,  can::RTimeOut, -1};
constexpr CanLayout kSendLayout{can::SEnable, can::SCobID, can::SType,   can::SDim,
                                can::SByte1,  can::STime,  can::SOnTimer};

std::optional<Message> check_rows(const TableSchema& schema, const Grid& grid, const CanLayout& col,
                                  const CanTexts& t) {
    for (int r = 1; r < grid.rows(); ++r) {
        if (can_key_blank(grid.cell(r, col.cob_id).c_str())) break;
        if (!can_row_enabled(grid.cell(r, col.enable).c_str())) continue;
        auto fail = [&](int rule) { return row_message(t.error_row, r, rule); };
        // An empty cell is reported as required, not as out of range.
        auto fail_at = [&](int c, int rule) {
            return cell_failure(schema, c, grid.cell(r, c), t.error_row, r, rule);
        };
        if (can_type_extended(grid.cell(r, col.type))) {
            if (!cell_in_range(grid.cell(r, col.cob_id), 0, kMaxCobId29))
                return fail_at(col.cob_id, t.cob_id_29);
        } else if (!cell_in_range(grid.cell(r, col.cob_id), 0, kMaxCobId11)) {
            return fail_at(col.cob_id, t.cob_id_11);
        }
        if (!cell_in_range(grid.cell(r, col.dim), 1, 8)) return fail_at(col.dim, t.dimension);
        if (col.on_timer < 0 || can_flag_set(grid.cell(r, col.on_timer))) {
            if (!cell_in_range(grid.cell(r, col.time), 0, kMaxTime))
                return fail_at(col.time, t.time);
        }
        const int dim = *parse_int(grid.cell(r, col.dim));
        for (int k = 0; k < dim; ++k) {
            const std::string& cell = grid.cell(r, col.byte1 + k);
            if (trim(cell).empty() || cell == can::None) continue;
            if (!cell_in_range(cell, 0, can::MemoryBytes - 1)) {
                Message m = fail(t.byte_texts[k]);
                m.literal(std::to_string(can::MemoryBytes - 1)).text(t.or_none);
                return m;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

bool can_row_enabled(const char* enable) {
    return !enable || to_upper_ascii(trim(enable)) == "Y";
}

bool can_type_extended(std::string_view type) {
    return trim(type) == can::Type29;
}

bool can_flag_set(std::string_view cell) {
    return cell == "Y";
}

bool can_key_blank(const char* cob_id) {
    return !cob_id || trim(cob_id).empty();
}

TableSchema can_receive_schema() {
    using K = CellKind;
    TableSchema s;
    s.data_rows = can::Rows;
    s.key_column = can::RCobID;
    s.columns = {
        column(1008, "", K::Text, 32),      enable_column(1009),
        column(1010, "COBID", K::Text, 80), type_column(1011, ""),
        column(1012, "Dim", K::Text, 64),   column(1013, "TimeOut", K::Text, 72, "0"),
    };
    add_byte_columns(s, 1014);
    s.columns.push_back(column(1022, "Mnemonic", K::Text, 120));
    return s;
}

TableSchema can_send_schema() {
    using K = CellKind;
    TableSchema s;
    s.data_rows = can::Rows;
    s.key_column = can::SCobID;
    s.columns = {
        column(1108, "", K::Text, 32),
        enable_column(1109),
        column(1110, "COBID", K::Text, 80),
        type_column(1111, std::string(can::Type11)),
        column(1112, "Dim", K::Text, 64),
        column(1113, "OnChange", K::CheckBox, 60, "Y"),
        column(1162, "OnCMD", K::CheckBox, 52, "N"),
        column(1114, "OnTimer", K::CheckBox, 56, "N"),
        column(1115, "Time", K::Text, 72, std::string(kTimeMissing)),
    };
    add_byte_columns(s, 1116);
    s.columns.push_back(column(1124, "Mnemonic", K::Text, 120));
    return s;
}

std::vector<int> can_receive_column_hints() {
    return {-1, 1029, 1030, 1031, 1032, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043};
}

std::vector<int> can_send_column_hints() {
    return {-1,   1131, 1132, 1133, 1134, 1135, 1163, 1136, 1137,
            1138, 1139, 1140, 1141, 1142, 1143, 1144, 1145, 1146};
}

std::optional<Message> check_can_receive(const Grid& grid) {
    static const TableSchema schema = can_receive_schema();
    return check_rows(schema, grid, kReceiveLayout, kReceiveTexts);
}

std::optional<Message> check_can_send(const Grid& grid) {
    static const TableSchema schema = can_send_schema();
    return check_rows(schema, grid, kSendLayout, kSendTexts);
}

CanFrameTable::CanFrameTable(bool is_send)
    : send(is_send),
      schema(is_send ? can_send_schema() : can_receive_schema()),
      grid(make_grid(schema)) {}

void CanFrameTable::reset() {
    reset_rows(schema, grid);
}

TableLoad CanFrameTable::load(const std::filesystem::path& path) {
    reset();
    const TableTarget targets[] = {{"", &schema, &grid}};
    TableLoad result = load_table_file(path, targets);
    if (send) {
        // A missing Time reads "0" for a cyclic frame and stays empty otherwise.
        for (int r = 1; r < grid.rows(); ++r) {
            if (grid.cell(r, can::STime) == kTimeMissing)
                grid.set(r, can::STime, can_flag_set(grid.cell(r, can::SOnTimer)) ? "0" : "");
        }
    }
    return result;
}

std::optional<Message> CanFrameTable::check() const {
    return send ? check_can_send(grid) : check_can_receive(grid);
}

pugi::xml_document CanFrameTable::document(std::string_view version_text) const {
    const TableSection sections[] = {{"", &schema, &grid}};
    return table_document(send ? can::SendRoot : can::RecRoot, version_text, sections);
}

WriteResult CanFrameTable::save(const std::filesystem::path& path,
                                std::string_view version_text) const {
    return save_xml_file(document(version_text), path);
}

}  // namespace vireon
