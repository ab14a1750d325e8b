#pragma once
// The frame tables of the J1939 product (variant 9) and the NMEA 2000
// product (variant 25): which parameter groups the gateway receives and
// which bytes of them it keeps, and which it sends and when. Four tables
// described as data (schema, file, texts) sharing one loader, one check and
// one byte count, which the image compiler uses as well, so the rows it
// places are exactly the rows the check accepted.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

enum class FrameKind { J1939Receive, J1939Transmit, NmeaReceive, NmeaTransmit };

namespace frames {
constexpr int Rows = 62;
// The exchange-memory bytes all rows of one table may use together.
constexpr int MaxBytes = 512;
}  // namespace frames

// Everything that differs between the four tables.
struct FrameTableInfo {
    FrameKind kind;
    bool receive;
    bool nmea;
    std::string_view file;     // name in the configuration folder
    std::string_view root;     // root element of the file
    std::string_view version;  // the file's "SW_VERSION = " comment
    // Window texts (text-table indices).
    int title, subtitle, ok, cancel, delete_row, insert_row, copy_row, paste_row;
    int delete_question;
    int first_button_hint;  // OK .. Paste Row in order; -1: no hints
    int first_column_hint;  // columns 1 .. in order; -1: no hints
    bool copy_paste;
    int width, height;  // client area in pixels
    // Check texts.
    int row_prefix;  // "Error row "
};

const FrameTableInfo& frame_info(FrameKind kind);
// The schema of the table's grid (column 0 is the row number "N").
const TableSchema& frame_schema(FrameKind kind);

// The exchange-memory bytes a row takes: its byte count ("N° Byte",
// "N Byte" or "Num Byte"), 8 when that is empty or no number. The compiler
// gives each frame exactly this many bytes, and the check adds up the same.
int frame_row_bytes(FrameKind kind, const Grid& grid, int row);

// The first fault of the table's rows, in row order and the order of the
// rules; none when the table is valid.
std::optional<Message> check_frame_table(FrameKind kind, const Grid& grid);

// One table as a window shows it, and as the check and the compiler read it.
struct FrameTable {
    explicit FrameTable(FrameKind kind);

    FrameKind kind;
    const TableSchema& schema;
    Grid grid;

    // The cell of `row` in the column stored as `attribute`.
    const std::string& cell(int row, std::string_view attribute) const;
    // Rows 1 .. extent make up the table.
    int extent() const { return table_extent(schema, grid); }

    void reset();
    // Reset, then the rows of the file when it exists, with the substitutes
    // of older files (send rows: an empty byte count reads 8; the J1939
    // trigger word `T_Type`).
    TableLoad load(const std::filesystem::path& path);
    std::optional<Message> check() const { return check_frame_table(kind, grid); }
    pugi::xml_document document() const;
    WriteResult save(const std::filesystem::path& path) const;
};

// What a load found that the user must be told about before the rows can
// be trusted (a file that is no XML, rows beyond the table's 62), as one
// line; empty when the load is complete.
std::string frame_load_problem(const TableLoad& loaded, std::string_view file);

}  // namespace vireon
