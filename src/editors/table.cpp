#include "editors/table.h"

#include <algorithm>

#include "core/numbers.h"

namespace vireon {

int TableSchema::column_of(std::string_view attribute) const {
    for (int c = 0; c < cols(); ++c) {
        if (!columns[std::size_t(c)].attribute.empty() &&
            columns[std::size_t(c)].attribute == attribute) {
            return c;
        }
    }
    return -1;
}

Grid make_grid(const TableSchema& schema) {
    Grid grid(schema.data_rows + 1, schema.cols());
    for (int c = 1; c < schema.cols(); ++c) {
        grid.set_check_box_column(c, schema.column(c).kind == CellKind::CheckBox);
    }
    reset_rows(schema, grid);
    return grid;
}

void reset_rows(const TableSchema& schema, Grid& grid) {
    const int cols = std::min(grid.cols(), schema.cols());
    // Every check of a folder resets whole tables: the reset values are
    // looked up once and copied into the cells in place.
    std::vector<const std::string*> reset(std::size_t(std::max(cols, 1)), nullptr);
    for (int c = 1; c < cols; ++c) reset[std::size_t(c)] = &schema.column(c).reset_value;
    for (int r = 1; r < grid.rows(); ++r) {
        grid.set(r, 0, std::to_string(r));
        if (cols <= 1) continue;
        std::string* row = &grid.cell(r, 1);
        for (int c = 1; c < cols; ++c) row[c - 1] = *reset[std::size_t(c)];
    }
}

int table_extent(const TableSchema& schema, const Grid& grid) {
    for (int r = 1; r < grid.rows(); ++r) {
        if (trim(grid.cell(r, schema.key_column)).empty()) return r - 1;
    }
    return grid.rows() - 1;
}

bool row_enabled(std::string_view enable_text) {
    return to_upper_ascii(trim(enable_text)) == "Y";
}

ColumnSchema table_column(int header, std::string attribute, CellKind kind, int width) {
    ColumnSchema c;
    c.header_text = header;
    c.attribute = std::move(attribute);
    c.kind = kind;
    c.width = width;
    return c;
}

bool cell_in_range(std::string_view cell, std::int64_t lo, std::int64_t hi) {
    const auto v = parse_int(cell);
    return v && *v >= lo && *v <= hi;
}

Message cell_failure(const TableSchema& schema, int column, std::string_view cell,
                     int error_row_text, int row, int rule_text, const std::string& limit) {
    if (!trim(cell).empty() || column < 0 || column >= schema.cols()) {
        Message m = row_message(error_row_text, row, rule_text);
        if (!limit.empty()) m.literal(limit);
        return m;
    }
    Message m(error_row_text);
    m.literal(std::to_string(row))
        .literal("!! ")
        .text(schema.column(column).header_text)
        .text(1743);
    return m;
}

std::optional<Message> index_failure(std::string_view cell, std::int64_t lo, std::int64_t hi,
                                     int error_row_text, int row, int rule_text) {
    if (cell_in_range(cell, lo, hi)) return std::nullopt;
    const std::string_view t = trim(cell);
    Message m = row_message(error_row_text, row, rule_text);
    const bool digits =
        !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The reminder only where the digits, read as hexadecimal, are a valid index.
    if (digits && cell_in_range("0x" + std::string(t), lo, hi)) {
        m.text(1744).literal("0x" + std::string(t));
    }
    return m;
}

int last_checked_row(const TableSchema& schema, const Grid& grid, CheckScope scope,
                     int rows_in_file) {
    if (scope == CheckScope::Saved) return table_extent(schema, grid);
    return std::clamp(rows_in_file, 0, grid.rows() - 1);
}

bool row_holds_data(const TableSchema& schema, const Grid& grid, int row) {
    for (int c = 1; c < grid.cols() && c < schema.cols(); ++c) {
        const ColumnSchema& col = schema.column(c);
        if (col.attribute.empty() || col.forced || col.kind == CellKind::CheckBox ||
            grid.is_check_box_column(c)) {
            continue;
        }
        const std::string_view cell = trim(grid.cell(row, c));
        if (!cell.empty() && cell != trim(col.reset_value)) return true;
    }
    return false;
}

RowsLeftOut rows_left_out(const TableSchema& schema, const Grid& grid) {
    RowsLeftOut out;
    const int extent = table_extent(schema, grid);
    if (extent >= grid.rows() - 1) return out;
    out.end_row = extent + 1;
    for (int r = out.end_row; r < grid.rows(); ++r) {
        if (row_holds_data(schema, grid, r)) ++out.count;
    }
    return out;
}

Message rows_left_out_question(const TableSchema& schema, const RowsLeftOut& left_out) {
    Message m;
    m.kind = MessageKind::Confirmation;
    m.literal("Row " + std::to_string(left_out.end_row) + " ends the table because its \"");
    const int key_text = schema.column(schema.key_column).header_text;
    if (key_text >= 0) m.text(key_text);
    m.literal("\" cell is empty.\n" + std::to_string(left_out.count) +
              (left_out.count == 1 ? " row that holds data" : " rows that hold data") +
              " from row " + std::to_string(left_out.end_row) +
              " down will not be saved.\n\nSave without " +
              (left_out.count == 1 ? "it?" : "them?"));
    return m;
}

bool insert_would_lose_row(const TableSchema& schema, const Grid& grid) {
    return grid.rows() > 1 && row_holds_data(schema, grid, grid.rows() - 1);
}

Message insert_refused_message(const Grid& grid) {
    Message m;
    m.kind = MessageKind::Warning;
    const std::string last = std::to_string(grid.rows() - 1);
    m.literal("Insert Row would push the last row (" + last +
              ") out of the table, and that row holds data.\nDelete a row below the "
              "current one first, then insert.");
    return m;
}

bool TableLoad::has_message() const {
    return file == XmlLoad::Malformed || stopped() || rows_not_loaded > 0;
}

Message TableLoad::message(std::string_view file_name) const {
    const std::string name = "\"" + std::string(file_name) + "\"";
    if (file == XmlLoad::Malformed) {
        Message m;
        m.literal(file_error + ". The table starts empty.");
        return m;
    }
    const std::string where = section.empty() ? "" : " of " + section;
    if (stopped()) {
        Message m;
        m.literal("Error loading " + name + ": row " + std::to_string(stopped_row) + where +
                  " has no \"" + missing_attribute + "\" attribute. Loading stopped there; " +
                  (stopped_row > 1 ? "rows 1 to " + std::to_string(stopped_row - 1) + " are loaded."
                                   : "no row is loaded."));
        return m;
    }
    if (rows_not_loaded > 0) {
        Message m;
        m.kind = MessageKind::Warning;
        m.literal(name + where + " holds more rows than the table's " + std::to_string(capacity) +
                  ": " + std::to_string(rows_not_loaded) +
                  (rows_not_loaded == 1 ? " row was" : " rows were") + " not loaded.");
        return m;
    }
    return {};
}

TableLoad load_table_rows(pugi::xml_node section, const TableSchema& schema, Grid& grid) {
    TableLoad result;
    const int capacity = std::min(grid.rows() - 1, schema.data_rows);
    std::vector<std::string> cells(std::size_t(schema.cols()));
    int row = 0;
    for (pugi::xml_node node = section.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        ++row;
        if (row > capacity) {
            ++result.rows_not_loaded;
            if (schema.enable_column > 0) {
                const ColumnSchema& col = schema.column(schema.enable_column);
                const pugi::xml_attribute a = node.attribute(col.attribute.c_str());
                if (row_enabled(a ? std::string_view(a.value())
                                  : std::string_view(col.missing_value.value_or("")))) {
                    if (result.enabled_rows_not_loaded++ == 0)
                        result.first_enabled_row_not_loaded = row;
                }
            }
            continue;
        }
        // The row is read whole before it is stored, so a row that stops the
        // load leaves nothing half-filled behind. Rows are usually written in
        // column order: each look-up starts after the previous find.
        AttributeCursor attributes(node);
        for (int c = 1; c < schema.cols(); ++c) {
            const ColumnSchema& col = schema.column(c);
            if (col.attribute.empty()) continue;
            const pugi::xml_attribute a = attributes.find(col.attribute.c_str());
            if (!a) {
                if (!col.missing_value) {
                    result.stopped_row = row;
                    result.missing_attribute = col.attribute;
                    return result;
                }
                cells[std::size_t(c)] = *col.missing_value;
                continue;
            }
            std::string value = a.value();
            if (col.replace_unknown && col.missing_value &&
                std::find(col.choices.begin(), col.choices.end(), value) == col.choices.end()) {
                value = *col.missing_value;
            }
            cells[std::size_t(c)] = std::move(value);
        }
        for (int c = 1; c < schema.cols() && c < grid.cols(); ++c) {
            if (!schema.column(c).attribute.empty())
                grid.set(row, c, std::move(cells[std::size_t(c)]));
        }
        ++result.rows_loaded;
    }
    if (result.rows_not_loaded > 0) result.capacity = capacity;
    return result;
}

void save_table_rows(pugi::xml_node section, const TableSchema& schema, const Grid& grid) {
    const int extent = table_extent(schema, grid);
    for (int r = 1; r <= extent; ++r) {
        pugi::xml_node row = section.append_child(schema.row_element.c_str());
        for (int c = 1; c < schema.cols(); ++c) {
            const ColumnSchema& col = schema.column(c);
            if (col.attribute.empty()) continue;
            const std::string& text = col.forced ? *col.forced : grid.cell(r, c);
            row.append_attribute(col.attribute.c_str()).set_value(text.c_str(), text.size());
        }
    }
}

TableLoad load_table_file(const std::filesystem::path& path, std::span<const TableTarget> targets) {
    TableLoad total;
    const auto file = load_xml_shared(path);
    total.file = file->status;
    total.file_error = file->error;
    if (total.file != XmlLoad::Ok) return total;
    const pugi::xml_node root = first_node_root(file->doc);
    if (!root) {
        total.file = XmlLoad::Malformed;
        total.file_error = "\"" + path.filename().string() + "\" does not start with an element";
        return total;
    }
    for (const TableTarget& s : targets) {
        if (!s.schema || !s.grid) continue;
        const pugi::xml_node parent = s.element.empty() ? root : root.child(s.element.c_str());
        if (!parent) continue;
        TableLoad part = load_table_rows(parent, *s.schema, *s.grid);
        total.rows_loaded += part.rows_loaded;
        if (part.rows_not_loaded > 0) {
            total.rows_not_loaded += part.rows_not_loaded;
            if (total.enabled_rows_not_loaded == 0)
                total.first_enabled_row_not_loaded = part.first_enabled_row_not_loaded;
            total.enabled_rows_not_loaded += part.enabled_rows_not_loaded;
            total.capacity = part.capacity;
            total.section = s.element;
        }
        if (part.stopped()) {
            total.stopped_row = part.stopped_row;
            total.missing_attribute = part.missing_attribute;
            total.section = s.element;
            return total;
        }
    }
    return total;
}

pugi::xml_document table_document(std::string_view root_name, std::string_view version_text,
                                  std::span<const TableSection> sections) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(std::string(root_name).c_str());
    add_version_comment(doc, version_text);
    for (const TableSection& s : sections) {
        pugi::xml_node parent = s.element.empty() ? root : root.append_child(s.element.c_str());
        if (s.schema && s.grid) save_table_rows(parent, *s.schema, *s.grid);
    }
    return doc;
}

WriteResult save_table_file(const std::filesystem::path& path, std::string_view root,
                            std::string_view version_text, std::span<const TableSection> sections) {
    return save_xml_file(table_document(root, version_text, sections), path);
}

std::vector<std::string> number_choices(int count) {
    std::vector<std::string> out;
    out.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(i));
    return out;
}

}  // namespace vireon
