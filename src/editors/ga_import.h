#pragma once
// Group addresses from the KNX project tool: its group-address export (XML
// or CSV) read into a list, and turned into rows of the KNX access table.
// The window's import dialog and `vireon-cli import-ga` share this code.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/message.h"
#include "editors/knx_access.h"

namespace vireon {

// Text-table indices of the import's captions and notes.
namespace ga_text {
constexpr int Import = 1860;  // "Import Group Addresses"
constexpr int StartPosition = 1861;
constexpr int Direction = 1862;
constexpr int Name = 1863;
constexpr int Address = 1864;
constexpr int Type = 1865;
constexpr int Row = 1866;
constexpr int FileFilter = 1867;
constexpr int UnknownType = 1868;  // + row
constexpr int NameCut = 1869;      // + row
constexpr int Duplicate = 1870;    // + line
constexpr int InTable = 1871;      // + row
constexpr int TableFull = 1872;
constexpr int MemoryFull = 1873;
constexpr int FileError = 1874;  // + reason
constexpr int Imported = 1875;   // + count
constexpr int Line = 1876;       // + line + one of the three below
constexpr int NotAnAddress = 1877;
constexpr int QuoteNotClosed = 1878;
constexpr int NoAddress = 1879;
constexpr int Gap = 1880;  // + row + GapEnd
constexpr int GapEnd = 1881;
constexpr int AfterLastRow = 1450;  // choice beside the start position
}  // namespace ga_text

// Larger than any project's export (a full 16-bit address space with long
// names stays below 8 MB); a larger file is refused before it is read.
constexpr std::uintmax_t kMaxGroupAddressFileBytes = std::uintmax_t(16) << 20;

// One group address of the export.
struct GroupAddressEntry {
    std::string name;
    std::string address;  // as the table writes it: "1/2/3", "1/515" or "2563"
    int value = 0;        // the 16-bit address
    std::string dpt;      // the datapoint type as given ("DPST-9-1", "DPT-1"); empty: none
    std::string description;
    int group = -1;  // the innermost enclosing range in GroupAddressExport::ranges; -1: none
    int line = 0;    // line of the file where it stands
};

// A range (main or middle group, or a free level) of the export. Addresses
// refer to their innermost range and ranges to the one around them, so that
// no name is copied however deep the ranges nest or however many addresses
// they hold.
struct GroupRange {
    std::string name;
    int parent = -1;  // index in GroupAddressExport::ranges; -1: outermost
};

struct GroupAddressExport {
    std::vector<GroupAddressEntry> addresses;
    std::vector<GroupRange> ranges;
    std::vector<Message> problems;  // lines that were skipped, each with its line number
    std::string error;              // the file as a whole cannot be read; no address then
    bool ok() const { return error.empty(); }
    // Names of the ranges around `range` and of `range` itself, outermost
    // first; empty for -1.
    std::vector<std::string> range_path(int range) const;
};

// Reads an export held in memory; XML when its first character is "<",
// otherwise CSV (comma, semicolon or tab separated).
GroupAddressExport parse_group_address_export(std::string_view bytes);
// Reads the export file; XML goes through the program's XML loader.
GroupAddressExport read_group_address_export(const std::filesystem::path& path);

// The 16-bit value of a group address in three-level, two-level or plain
// number form; nothing when the text is not a group address.
std::optional<int> group_address_value(std::string_view text);

// What a datapoint type occupies in the exchange memory, from the table of
// common types by main number.
struct DptLayout {
    int main = 0;
    int bits = 0;  // 1..7: a bit value; a multiple of 8: bytes
    std::string_view format;
};
// The main number of a datapoint type text ("DPST-9-1", "DPT-9", "9.001").
std::optional<int> dpt_main_number(std::string_view dpt);
// The layout of a datapoint type text; nothing for no type or an unknown one.
std::optional<DptLayout> dpt_layout(std::string_view dpt);

// The longest Mnemonic an import writes (characters, not bytes).
constexpr std::size_t kMnemonicLimit = 64;

struct ImportOptions {
    int start_position = 0;
    // Places values from the byte after the last row's value instead of
    // from start_position.
    bool after_last_row = false;
    std::string direction = "Write";  // the APCI of the new rows: "Read" or "Write"
};

// What the import does with the chosen addresses.
struct ImportPlan {
    struct NewRow {
        std::size_t entry = 0;  // index into the chosen addresses
        int row = 0;            // table row it fills
        std::vector<std::string> cells;
        bool needs_completion = false;  // type unknown: Position, Bit Mode, Length empty
    };
    std::vector<NewRow> rows;
    std::vector<Message> notes;  // everything the user has to know, in address order
    int skipped = 0;             // chosen addresses that make no row
};

// Whether `variant` lets the user choose the direction (all but DMX "OUT").
bool import_has_direction(int variant, const KnxSizes& sizes);

// The last row holding anything typed (a check box alone does not count);
// 0 for an empty table.
int last_used_row(const KnxAccessTable& table);
// Why nothing can be imported into the table as it stands: rows that hold
// data below a row with an empty Source Add, which ends the table, so a
// save would leave out them and every imported row.
std::optional<Message> import_blocked(const KnxAccessTable& table);

// Plans the rows for `chosen` below the table's last used row: positions from
// the start position on, in order, clear of every row already in the table
// and inside the exchange memory (and, for the products with separate read
// and write areas, inside the area of the direction). Bit values share a
// byte without crossing into the next one.
ImportPlan plan_import(const KnxAccessTable& table, const std::vector<GroupAddressEntry>& chosen,
                       const ImportOptions& options);
// Writes the planned rows into the table and renumbers it.
void apply_import(KnxAccessTable& table, const ImportPlan& plan);

// Addresses of `all` inside the range "M" or "M/m" (main or main/middle
// group); nothing when the range text is not one of those forms.
std::optional<std::vector<GroupAddressEntry>> addresses_in_range(
    const std::vector<GroupAddressEntry>& all, std::string_view range);

}  // namespace vireon
