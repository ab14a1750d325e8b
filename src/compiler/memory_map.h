#pragma once
// The exchange-memory map of a configuration: for every enabled row of every
// table of the product, the bytes (and bits, for bit rows) of the gateway's
// exchange memory it fills from its bus or sends to its bus. The byte counts
// are those of the checks and the image compiler (one function each), so the
// map and the compiled image cannot disagree. The warnings of the check, the
// Memory Map window and `vireon-cli memmap` all read this one map.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/variants.h"

namespace vireon {

enum class MemoryUse { Fills, Sends };

// Whose rows they are: the KNX access table or a table of the field side.
enum class MemorySide { Knx, Field };

// How a table's rows use the memory.
enum class UseRule {
    Fills,           // every row fills its bytes from the bus
    Sends,           // every row sends its bytes to the bus
    ByApci,          // KNX: "Read" (or APCI 0) fills, any other service sends
    ByDmxDirection,  // the DMX line: direction IN fills, OUT sends
};

// One table that uses the exchange memory. The list of them is the one place
// that says which rows fill and which send.
struct MemoryTable {
    std::string_view file;     // in the configuration folder
    std::string_view section;  // the element of the file that holds the rows
    StepButton step;           // the main-window step that edits it
    MemorySide side;
    UseRule rule;
};
const std::vector<MemoryTable>& memory_tables();

// One byte range used by one row. Rows that place every data byte on its own
// (CAN, CANopen, DeviceNet) give one range per run of consecutive bytes.
struct MemoryRange {
    int table = 0;  // index into memory_tables()
    int row = 0;    // table row from 1; DeviceNet: the slave, M-Bus: the meter; 0: the whole line
    // The part of the row: CAN/CANopen data byte, DeviceNet byte, M-Bus
    // value, from 1; 0 for the whole row; M-Bus status byte -1, ident -2.
    int item = 0;
    MemoryUse use = MemoryUse::Fills;
    int start = 0;       // first byte
    int length = 0;      // bytes
    int first_bit = -1;  // bit rows: first bit of `start`; -1: whole bytes
    int bit_count = 0;   // bit rows: number of bits

    const MemoryTable& info() const { return memory_tables()[std::size_t(table)]; }
    bool bits() const { return first_bit >= 0; }
    // The first and one past the last bit, counted over the whole memory.
    long long bit_begin() const { return 8LL * start + (bits() ? first_bit : 0); }
    long long bit_end() const { return bits() ? bit_begin() + bit_count : 8LL * (start + length); }
};

struct MemoryMap {
    int variant = 0;
    int size = 0;         // bytes; 0: the product has no exchange memory
    int read_limit = 0;   // PROFINET / EtherNet/IP: the read area's end; 0: none
    int write_limit = 0;  // the write area's end; 0: none
    std::vector<MemoryRange> ranges;
    // Files that could not be read (they fail the check); their rows are missing.
    std::vector<std::string> unreadable;
};

// Whether the product has an exchange memory (it has a KNX access table).
bool has_exchange_memory(int variant);

// The map of the configuration in `dir` for `variant`. A missing file means
// an empty table. Rows the check refuses (a value that is no number, bytes
// beyond the memory) take no range: they never reach the image.
MemoryMap build_memory_map(int variant, const std::filesystem::path& dir);
// The same over the folder's tables already loaded (compiler/folder_tables.h).
struct FolderTables;
MemoryMap build_memory_map(int variant, const std::filesystem::path& dir,
                           const FolderTables& tables);

// The row as people name it: "KNX_in_Write row 12", "slave 3 byte 2",
// "meter 2 value 4" (English words; the windows and messages use texts).
std::string range_row_name(const MemoryRange& range);

// The map as JSON for scripts.
std::string memory_map_json(const MemoryMap& map);

}  // namespace vireon
