#pragma once
// Tables as delimited text: the tab-separated blocks spreadsheets put on the
// clipboard and CSV files (RFC 4180, comma or semicolon, UTF-8 with or
// without BOM). The same cell rules serve typing, pasting and importing, so
// a value that the grid refuses is refused by every way in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "core/message.h"
#include "core/text_table.h"
#include "editors/table.h"

namespace vireon {

// One record of delimited text and the 1-based line it starts on.
struct DelimitedRecord {
    int line = 0;
    std::vector<std::string> fields;
};

struct DelimitedText {
    std::vector<DelimitedRecord> records;
    int error_line = 0;  // 0: well formed; else the line of a broken quote
    bool ok() const { return error_line == 0; }
};

// Splits `text` into records: quoted fields may hold the delimiter, line
// breaks and doubled quotes; CR LF, LF and CR end a record; a final line
// break adds no record. A quote left open or text after a closing quote is
// a broken line.
DelimitedText parse_delimited(std::string_view text, char delimiter);

// The reverse: fields holding the delimiter, a quote or a line break are
// quoted; records end with `line_end`.
std::string write_delimited(const std::vector<std::vector<std::string>>& records, char delimiter,
                            std::string_view line_end = "\r\n");

// Drops a UTF-8 byte-order mark.
std::string_view strip_bom(std::string_view text);

// The delimiter of a CSV file: the one of ',' and ';' found more often
// outside quotes in its first line (',' on a tie).
char csv_delimiter(std::string_view text);

// What a cell of `column` stores for typed or pasted `text`, none when the
// column cannot take it: check boxes take Y/N, 1/0, true/false, yes/no (any
// case; empty is not ticked), fixed lists one of their entries (any case,
// stored as the list spells it; empty stays empty), other cells any text.
std::optional<std::string> cell_from_text(const ColumnSchema& column, std::string_view text);

// Whether every entry of a fixed list is a whole number, or "None" beside
// numbers (position and byte lists): their editor takes a typed number, and
// "none" where the list has it.
bool numeric_choices(const ColumnSchema& column);
// Whether `text` is the word "None" of such a list (any case, blanks around).
bool is_none_word(std::string_view text);

// The largest CSV file an import reads: a table is a few megabytes at most.
constexpr std::uintmax_t kMaxCsvFileBytes = std::uintmax_t(64) << 20;

// ---------------------------------------------------------------- CSV

// The columns a CSV file of the table holds, in grid order: every shown
// column after "N" and every stored one.
std::vector<int> csv_columns(const TableSchema& schema);

// The caption of a column in the file (the English header, else the
// attribute).
std::string csv_caption(const TableSchema& schema, int col, const TextTable& english);

// The file: header line, then one line per row of the table's extent.
std::string write_table_csv(const TableSchema& schema, const Grid& grid, const TextTable& english,
                            char delimiter = ',');

// A read file, cells already through the cell rules.
struct CsvRows {
    std::vector<int> columns;                    // grid column of each field
    std::vector<std::vector<std::string>> rows;  // one entry per field of `columns`
    std::vector<int> lines;                      // the file line of each row
    std::optional<Message> error;                // set: nothing may be imported
    bool ok() const { return !error.has_value(); }
};
CsvRows read_table_csv(const TableSchema& schema, std::string_view bytes, const TextTable& english);

enum class CsvMode {
    Replace,  // the file's rows become the table
    Append,   // the file's rows follow the last row holding data
};

// The grid rows an import of `rows` would write: first..last, or an error
// when they do not fit.
struct CsvPlacement {
    int first = 1;
    int last = 0;
    std::optional<Message> error;
};
CsvPlacement place_table_csv(const TableSchema& schema, const Grid& grid, const CsvRows& rows,
                             CsvMode mode);

// Writes the rows (Replace resets the table first). Requires a placement
// without error.
void apply_table_csv(const TableSchema& schema, Grid& grid, const CsvRows& rows,
                     const CsvPlacement& placement, CsvMode mode);

// Text indices of the messages of this module.
namespace csv_text {
inline constexpr int LinePrefix = 1264;   // "Nothing was imported. Line "
inline constexpr int BrokenQuote = 1265;  // ": a quote is not closed or text follows it."
inline constexpr int FieldCount = 1266;   // ": the number of fields differs from the header line."
inline constexpr int UnknownColumn = 1267;  // ": unknown column "
inline constexpr int TooManyRows = 1268;    // ": the table has no room for this row; it holds "
inline constexpr int RowsWord = 1269;       // " rows."
inline constexpr int BadValue = 1270;       // ": value not accepted in column "
inline constexpr int Empty = 1271;          // "Nothing was imported: the file has no header line."
inline constexpr int MissingKey = 1272;     // ": the file has no column "
}  // namespace csv_text

}  // namespace vireon
