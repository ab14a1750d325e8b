#include "editors/table_csv.h"

#include <algorithm>

#include "core/echo.h"
#include "core/numbers.h"
#include "core/text_table.h"

namespace vireon {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

Message line_message(int line, int rule) {
    Message m(csv_text::LinePrefix);
    m.literal(std::to_string(line)).text(rule);
    return m;
}

}  // namespace

std::string_view strip_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

DelimitedText parse_delimited(std::string_view text, char delimiter) {
    DelimitedText out;
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto end_of_line = [&](std::size_t at) {
        return at < n && (text[at] == '\n' || text[at] == '\r');
    };
    auto skip_line_end = [&] {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    while (i < n) {
        DelimitedRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (i < n && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= n) {
                        out.error_line = record.line;
                        return out;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < n && text[i + 1] == '\n')))
                        ++line;
                    field += text[i++];
                }
                if (i < n && text[i] != delimiter && !end_of_line(i)) {
                    out.error_line = line;
                    return out;
                }
            } else {
                while (i < n && text[i] != delimiter && !end_of_line(i)) field += text[i++];
            }
            record.fields.push_back(std::move(field));
            if (i < n && text[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n) skip_line_end();
        out.records.push_back(std::move(record));
    }
    return out;
}

std::string write_delimited(const std::vector<std::vector<std::string>>& records, char delimiter,
                            std::string_view line_end) {
    std::string out;
    for (const auto& record : records) {
        for (std::size_t f = 0; f < record.size(); ++f) {
            if (f > 0) out += delimiter;
            const std::string& field = record[f];
            const bool quote =
                field.find_first_of(std::string{delimiter, '"', '\n', '\r'}) != std::string::npos;
            if (!quote) {
                out += field;
                continue;
            }
            out += '"';
            for (char c : field) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += line_end;
    }
    return out;
}

char csv_delimiter(std::string_view text) {
    text = strip_bom(text);
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        if (c == ',') ++commas;
        if (c == ';') ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

bool is_none_word(std::string_view text) {
    return lower(trim(text)) == "none";
}

bool numeric_choices(const ColumnSchema& column) {
    if (column.kind != CellKind::FixedList || column.choices.empty()) return false;
    // A byte list offers "None" besides its numbers.
    bool number = false;
    for (const std::string& s : column.choices) {
        if (is_none_word(s)) continue;
        if (s.empty() ||
            !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        number = true;
    }
    return number;
}

std::optional<std::string> cell_from_text(const ColumnSchema& column, std::string_view text) {
    switch (column.kind) {
        case CellKind::CheckBox: {
            const std::string word = lower(trim(text));
            if (word == "y" || word == "1" || word == "true" || word == "yes") return "Y";
            if (word.empty() || word == "n" || word == "0" || word == "false" || word == "no")
                return "N";
            return std::nullopt;
        }
        case CellKind::FixedList: {
            const std::string_view t = trim(text);
            if (t.empty()) return std::string();
            for (const std::string& c : column.choices) {
                if (c == t) return c;
            }
            const std::string wanted = lower(t);
            for (const std::string& c : column.choices) {
                if (lower(c) == wanted) return c;
            }
            // "007" in a position list is position 7.
            if (numeric_choices(column)) {
                if (const auto v = parse_int(t)) {
                    const std::string canonical = std::to_string(*v);
                    for (const std::string& c : column.choices) {
                        if (c == canonical) return c;
                    }
                }
            }
            return std::nullopt;
        }
        case CellKind::Text:
        case CellKind::EditableList:
            break;
    }
    return std::string(text);
}

// ---------------------------------------------------------------- CSV

std::vector<int> csv_columns(const TableSchema& schema) {
    std::vector<int> out;
    for (int c = 1; c < schema.cols(); ++c) {
        const ColumnSchema& col = schema.column(c);
        if (!col.hidden || !col.attribute.empty()) out.push_back(c);
    }
    return out;
}

std::string csv_caption(const TableSchema& schema, int col, const TextTable& english) {
    const ColumnSchema& c = schema.column(col);
    if (c.header_text >= 0) {
        const std::string caption(trim(english[c.header_text]));
        if (!caption.empty()) return caption;
    }
    return c.attribute.empty() ? "Column " + std::to_string(col) : c.attribute;
}

std::string write_table_csv(const TableSchema& schema, const Grid& grid, const TextTable& english,
                            char delimiter) {
    const std::vector<int> columns = csv_columns(schema);
    std::vector<std::vector<std::string>> records;
    const int extent = table_extent(schema, grid);
    records.reserve(std::size_t(extent) + 1);
    std::vector<std::string> header;
    for (int c : columns) header.push_back(csv_caption(schema, c, english));
    records.push_back(std::move(header));
    for (int r = 1; r <= extent; ++r) {
        std::vector<std::string> record;
        record.reserve(columns.size());
        for (int c : columns) record.push_back(c < grid.cols() ? grid.cell(r, c) : std::string());
        records.push_back(std::move(record));
    }
    return write_delimited(records, delimiter);
}

CsvRows read_table_csv(const TableSchema& schema, std::string_view bytes,
                       const TextTable& english) {
    CsvRows out;
    // Spreadsheets write UTF-8 (with or without a mark), UTF-16 or, as
    // Excel's plain "CSV" does on Windows, Windows-1252: the cells are UTF-8.
    const std::string decoded = decode_text_file(bytes);
    const std::string_view text = strip_bom(decoded);
    const DelimitedText parsed = parse_delimited(text, csv_delimiter(text));
    if (!parsed.ok()) {
        out.error = line_message(parsed.error_line, csv_text::BrokenQuote);
        return out;
    }
    if (parsed.records.empty()) {
        out.error = Message(csv_text::Empty);
        return out;
    }
    // The header: each caption names a column; a repeated caption names the
    // next column carrying it. "N" (the row numbers) is read and dropped.
    // A trailing delimiter leaves empty captions at the end: no column.
    DelimitedRecord header = parsed.records.front();
    while (!header.fields.empty() && trim(header.fields.back()).empty()) header.fields.pop_back();
    std::vector<int> candidates = csv_columns(schema);
    std::vector<bool> taken(std::size_t(schema.cols()), false);
    const std::string number_caption =
        schema.cols() > 0 ? lower(csv_caption(schema, 0, english)) : std::string();
    std::vector<int> field_column;  // -1: dropped
    for (const std::string& field : header.fields) {
        const std::string name = lower(trim(field));
        int found = -1;
        for (int c : candidates) {
            if (taken[std::size_t(c)]) continue;
            if (lower(csv_caption(schema, c, english)) == name ||
                (!schema.column(c).attribute.empty() &&
                 lower(schema.column(c).attribute) == name)) {
                found = c;
                break;
            }
        }
        if (found < 0 && (name == number_caption || name == "n")) {
            field_column.push_back(-1);
            continue;
        }
        if (found < 0) {
            out.error = line_message(header.line, csv_text::UnknownColumn);
            out.error->literal("\"" + echo_short(trim(field)) + "\".");
            return out;
        }
        taken[std::size_t(found)] = true;
        field_column.push_back(found);
        out.columns.push_back(found);
    }
    if (schema.key_column > 0 && schema.key_column < schema.cols() &&
        !taken[std::size_t(schema.key_column)]) {
        out.error = line_message(header.line, csv_text::MissingKey);
        out.error->literal("\"" + csv_caption(schema, schema.key_column, english) + "\".");
        return out;
    }
    auto blank = [](const DelimitedRecord& record) {
        return std::all_of(record.fields.begin(), record.fields.end(),
                           [](const std::string& f) { return trim(f).empty(); });
    };
    // Spreadsheets leave empty lines at the end; an empty line between rows
    // is an empty row, so no row moves.
    std::size_t end = parsed.records.size();
    while (end > 1 && blank(parsed.records[end - 1])) --end;
    for (std::size_t r = 1; r < end; ++r) {
        const DelimitedRecord& record = parsed.records[r];
        // Fields past the header's are accepted only when empty (a trailing
        // delimiter).
        bool extra = false;
        for (std::size_t f = header.fields.size(); f < record.fields.size(); ++f)
            extra = extra || !trim(record.fields[f]).empty();
        if ((record.fields.size() < header.fields.size() && !blank(record)) || extra) {
            out.error = line_message(record.line, csv_text::FieldCount);
            return out;
        }
        std::vector<std::string> row;
        row.reserve(out.columns.size());
        for (std::size_t f = 0; f < field_column.size(); ++f) {
            const int c = field_column[f];
            if (c < 0) continue;
            const std::string field = f < record.fields.size() ? record.fields[f] : std::string();
            std::optional<std::string> cell = cell_from_text(schema.column(c), field);
            if (!cell) {
                out.error = line_message(record.line, csv_text::BadValue);
                out.error->literal("\"" + csv_caption(schema, c, english) + "\": \"" +
                                   echo_short(field) + "\".");
                return out;
            }
            row.push_back(std::move(*cell));
        }
        out.rows.push_back(std::move(row));
        out.lines.push_back(record.line);
    }
    return out;
}

CsvPlacement place_table_csv(const TableSchema& schema, const Grid& grid, const CsvRows& rows,
                             CsvMode mode) {
    CsvPlacement p;
    if (mode == CsvMode::Append) {
        int last_filled = 0;
        for (int r = 1; r < grid.rows(); ++r) {
            if (row_holds_data(schema, grid, r) ||
                (schema.key_column > 0 && !trim(grid.cell(r, schema.key_column)).empty()))
                last_filled = r;
        }
        p.first = last_filled + 1;
    }
    p.last = p.first + int(rows.rows.size()) - 1;
    const int capacity = grid.rows() - 1;
    if (p.last > capacity) {
        const std::size_t first_out = std::size_t(capacity - p.first + 1);
        Message m(csv_text::LinePrefix);
        m.literal(std::to_string(rows.lines.at(first_out)))
            .text(csv_text::TooManyRows)
            .literal(std::to_string(capacity))
            .text(csv_text::RowsWord);
        p.error = m;
    }
    return p;
}

void apply_table_csv(const TableSchema& schema, Grid& grid, const CsvRows& rows,
                     const CsvPlacement& placement, CsvMode mode) {
    if (placement.error) return;
    if (mode == CsvMode::Replace) {
        // Hidden cells that are not stored (where a row was at loading) are
        // no part of the file and stay with the rows that remain.
        std::vector<int> kept_columns;
        for (int c = 1; c < grid.cols() && c < schema.cols(); ++c) {
            if (schema.column(c).row_bookkeeping()) kept_columns.push_back(c);
        }
        const int kept_rows =
            schema.key_column > 0 ? std::min(placement.last, grid.rows() - 1) : grid.rows() - 1;
        std::vector<std::string> kept;
        for (int r = 1; r <= kept_rows; ++r) {
            for (int c : kept_columns) kept.push_back(grid.cell(r, c));
        }
        reset_rows(schema, grid);
        std::size_t k = 0;
        for (int r = 1; r <= kept_rows; ++r) {
            for (int c : kept_columns) grid.set(r, c, std::move(kept[k++]));
        }
        // Below the file's rows a table with a key ends: keys empty, as
        // Insert Row leaves a row. A table of fixed rows (channels, bytes)
        // keeps every row, so the rows the file does not cover are reset.
        if (schema.key_column > 0) {
            for (int r = placement.last + 1; r < grid.rows(); ++r) grid.clear_row(r);
        }
    }
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const int r = placement.first + int(i);
        if (mode == CsvMode::Append) {
            grid.clear_row(r);
            for (int c = 1; c < grid.cols() && c < schema.cols(); ++c)
                grid.set(r, c, schema.column(c).reset_value);
        }
        for (std::size_t f = 0; f < rows.columns.size(); ++f)
            grid.set(r, rows.columns[f], rows.rows[i][f]);
    }
}

}  // namespace vireon
