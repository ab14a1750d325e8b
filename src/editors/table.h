#pragma once
// The description of one editor table and what every table shares: reset,
// extent, loading its rows from XML and writing them back. A concrete editor
// is its schemas, its check and the few behaviours that are its own; the
// cells live in a plain `Grid` so the row operations work on every table.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "core/xml_io.h"

namespace vireon {

enum class CellKind {
    Text,          // free text
    CheckBox,      // "Y" ticked, anything else not ticked
    FixedList,     // one of `choices`
    EditableList,  // `choices` offered, any text may be typed
};

struct ColumnSchema {
    int header_text = -1;   // text-table index of the header caption
    std::string attribute;  // XML attribute; empty: the column is not stored
    CellKind kind = CellKind::Text;
    // The value of a missing attribute; none: the attribute is required.
    std::optional<std::string> missing_value;
    // A loaded value that is not exactly one of `choices` becomes
    // `missing_value` (for lists whose file values are closed words).
    bool replace_unknown = false;
    std::vector<std::string> choices;   // the drop-down entries
    std::string reset_value;            // the cell after a reset
    bool hidden = false;                // not shown by the window
    std::optional<std::string> forced;  // saved instead of the cell text
    int width = 64;                     // pixels in the window

    // A hidden column that is not stored keeps what the window knows of the
    // row itself (where it was at loading), not data of the row: imports and
    // pastes leave it with the row.
    bool row_bookkeeping() const { return hidden && attribute.empty(); }
};

struct TableSchema {
    // Column 0 is the row-number column "N" (not stored); the grid has one
    // column per entry.
    std::vector<ColumnSchema> columns;
    int data_rows = 0;       // fixed number of rows under the header row
    int key_column = 1;      // the table ends at the first row whose key is blank
    int enable_column = -1;  // the "Enable" check box (see `row_enabled`); -1: none
    std::string row_element = "row";

    int cols() const { return static_cast<int>(columns.size()); }
    const ColumnSchema& column(int c) const { return columns.at(std::size_t(c)); }
    // The grid column whose attribute is `attribute`, or -1.
    int column_of(std::string_view attribute) const;
};

// A grid shaped for `schema` (check-box columns marked), already reset.
Grid make_grid(const TableSchema& schema);

// Every data row back to its reset state: "N" holds the row's index, every
// other cell the column's reset value.
void reset_rows(const TableSchema& schema, Grid& grid);

// The number of rows that make up the table: the rows above the first row
// whose key cell is blank after trimming.
int table_extent(const TableSchema& schema, const Grid& grid);

// Which rows of a table are in use: one rule for the window's check, the
// check of a configuration folder and the compiler, so that every row that
// reaches the image has passed the check. Every table follows it:
//  - A row is enabled when its "Enable" text, trimmed and upper-cased, is
//    "Y" (`row_enabled`). The compiler compiles exactly the enabled rows;
//    the checks test exactly those and pass the others over.
//  - The window's check walks the rows a save keeps (CheckScope::Saved: the
//    rows above the first row whose key is blank). The folder check, which
//    `vireon-cli check` and every compile run, walks every row of the file
//    as it stands (CheckScope::File), blank keys included, because that is
//    what the compiler reads.
//  - A file holding more rows than the table cannot be checked whole; the
//    folder check refuses it.
// A compiler of a table file therefore takes every row element under its
// section in document order and skips only the rows `row_enabled` rejects.
bool row_enabled(std::string_view enable_text);

// A column stored under `attribute` that every row of the file must carry.
ColumnSchema table_column(int header, std::string attribute, CellKind kind, int width);

// Whether a cell holds a whole number (the rule of parse_int) in lo..hi.
bool cell_in_range(std::string_view cell, std::int64_t lo, std::int64_t hi);

// The message of a cell that breaks its rule: "Error row " (error_row_text)
// + row + the rule's text (+ `limit`, for rules whose text ends before the
// bound). An empty cell is missing rather than out of range, so its message
// says that the column's value is required instead.
Message cell_failure(const TableSchema& schema, int column, std::string_view cell,
                     int error_row_text, int row, int rule_text, const std::string& limit = {});

// A CANopen object index is written in hexadecimal ("0x2000"): an index out
// of lo..hi gets the rule's message, and when it is typed as plain digits
// that, read as hexadecimal, make a valid index ("2000" for 0x2000), the
// reminder that indexes are hexadecimal too. Digits that are no index either
// way ("8191") get the rule's message alone. Empty cells belong to
// `cell_failure`.
std::optional<Message> index_failure(std::string_view cell, std::int64_t lo, std::int64_t hi,
                                     int error_row_text, int row, int rule_text);

enum class CheckScope {
    Saved,  // the window: the rows above the first blank key
    File,   // the folder check: every row the file holds
};

// The last row a check of `scope` walks; `rows_in_file` is the number of
// rows the load filled.
int last_checked_row(const TableSchema& schema, const Grid& grid, CheckScope scope,
                     int rows_in_file);

// A row holds data when a stored cell that is not a check box (and not
// forced) is not blank and differs from the column's reset value: a row left
// as the reset made it, or emptied by Insert Row, holds none.
bool row_holds_data(const TableSchema& schema, const Grid& grid, int row);

// The rows holding data that a save would leave out: those at and below
// the row whose blank key ends the table.
struct RowsLeftOut {
    int end_row = 0;  // 1-based row that ends the table; 0 when the table fills the grid
    int count = 0;    // rows holding data from `end_row` down

    bool any() const { return count > 0; }
};
RowsLeftOut rows_left_out(const TableSchema& schema, const Grid& grid);

// The question asked before such a save: names the row that ends the table,
// its key column and how many rows holding data would not be saved.
Message rows_left_out_question(const TableSchema& schema, const RowsLeftOut& left_out);

// Insert Row pushes the last row out of the grid: refused while that row
// holds data. The message says why.
bool insert_would_lose_row(const TableSchema& schema, const Grid& grid);
Message insert_refused_message(const Grid& grid);

// What loading the rows of one section did.
struct TableLoad {
    XmlLoad file = XmlLoad::Ok;
    std::string file_error;  // why a present file could not be read
    int rows_loaded = 0;
    int rows_not_loaded = 0;  // beyond the table's rows
    int capacity = 0;         // rows of the table that overflowed
    // Of the rows not loaded, those enabled, and the first of them (1-based
    // row of the file): rows a compiler would read but no check can see.
    int enabled_rows_not_loaded = 0;
    int first_enabled_row_not_loaded = 0;
    int stopped_row = 0;  // 1-based row lacking a required attribute; 0: none
    std::string missing_attribute;
    std::string section;  // element of the section that stopped or overflowed

    bool stopped() const { return stopped_row > 0; }
    // True when the user has to be told something about the load.
    bool has_message() const;
    // The message for the user; `file_name` names the file in it.
    Message message(std::string_view file_name) const;
};

// Reads the element children of `section` into rows 1, 2, ... of `grid`.
// A row lacking a required attribute ends the load and leaves its own row
// untouched; the rows before it stay.
TableLoad load_table_rows(pugi::xml_node section, const TableSchema& schema, Grid& grid);

// Appends one row element per row of the table's extent to `section`,
// attributes in schema order, each the cell text unchanged unless the column
// has a forced value.
void save_table_rows(pugi::xml_node section, const TableSchema& schema, const Grid& grid);

// One part of a table file: the element named `element` under the root
// holding the rows of `schema`/`grid`. An empty element name puts the rows
// directly under the root; a null schema writes an empty element.
struct TableSection {
    std::string element;
    const TableSchema* schema = nullptr;
    const Grid* grid = nullptr;
};

// The same for loading: the grid the section's rows go into.
struct TableTarget {
    std::string element;
    const TableSchema* schema = nullptr;
    Grid* grid = nullptr;
};

// Loads every target from the file at `path` (root = the document's first
// node), in order; stops at the first target whose load stopped. A missing
// file loads nothing and is not reported.
TableLoad load_table_file(const std::filesystem::path& path, std::span<const TableTarget> targets);

// Builds the whole document (root, version comment, sections in order) and
// writes it through the atomic writer.
pugi::xml_document table_document(std::string_view root, std::string_view version_text,
                                  std::span<const TableSection> sections);
WriteResult save_table_file(const std::filesystem::path& path, std::string_view root,
                            std::string_view version_text, std::span<const TableSection> sections);

// The choices "0" .. "count - 1" (position lists).
std::vector<std::string> number_choices(int count);

}  // namespace vireon
