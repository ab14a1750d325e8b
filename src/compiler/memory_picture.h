#pragma once
// What the Memory Map shows of each byte, and the map as a picture: the
// window and `vireon-cli memmap --png` draw from this one reading.

#include <cstdint>
#include <vector>

#include "compiler/memory_map.h"
#include "core/png.h"

namespace vireon {

struct MemoryCells {
    std::vector<int> table;     // per byte: the table whose colour it takes, -1 unused
    std::vector<bool> overlap;  // per byte: two rows of one side fill the same bits
};

// A field table's colour wins over the DMX line and KNX rows; bit rows that
// share a byte without sharing a bit are no overlap.
MemoryCells memory_cells(const MemoryMap& map);

struct Rgb {
    std::uint8_t r, g, b;
};
// One light hue per table of memory_tables().
Rgb memory_table_colour(int table);
constexpr Rgb kUnusedByte{250, 250, 250};
constexpr Rgb kReadLimitColour{30, 90, 200};
constexpr Rgb kWriteLimitColour{20, 150, 60};

// The bytes as cells, 32 to a line, coloured by table, overlaps crossed in
// red, the read and write area limits drawn as thick lines before the
// first byte beyond them.
constexpr int kMapColumns = 32;
constexpr int kMapCellWidth = 18;
constexpr int kMapCellHeight = 14;
RgbPicture memory_map_picture(const MemoryMap& map);

}  // namespace vireon
