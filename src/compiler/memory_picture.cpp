#include "compiler/memory_picture.h"

#include <algorithm>

namespace vireon {
namespace {

bool counted_fill(const MemoryRange& r) {
    return r.use == MemoryUse::Fills && r.info().rule != UseRule::ByDmxDirection;
}

}  // namespace

MemoryCells memory_cells(const MemoryMap& map) {
    const std::size_t size = std::size_t(std::max(map.size, 0));
    MemoryCells cells{std::vector<int>(size, -1), std::vector<bool>(size, false)};
    // Fills of one side counted per byte: two on one byte may be an overlap.
    std::vector<int> knx_fills(size, 0), field_fills(size, 0);
    for (const MemoryRange& r : map.ranges) {
        auto& fills = r.info().side == MemorySide::Knx ? knx_fills : field_fills;
        for (int b = std::max(r.start, 0); b < r.start + r.length && b < map.size; ++b) {
            int& t = cells.table[std::size_t(b)];
            if (t < 0 ||
                (r.info().side == MemorySide::Field && r.info().rule != UseRule::ByDmxDirection))
                t = r.table;
            if (counted_fill(r) && ++fills[std::size_t(b)] > 1)
                cells.overlap[std::size_t(b)] = true;
        }
    }
    for (std::size_t b = 0; b < size; ++b) {
        if (!cells.overlap[b]) continue;
        bool real = false;
        const long long lo = 8LL * (long long)b, hi = lo + 8;
        for (MemorySide side : {MemorySide::Knx, MemorySide::Field}) {
            int bits[8] = {};
            for (const MemoryRange& r : map.ranges) {
                if (!counted_fill(r) || r.info().side != side) continue;
                for (long long x = std::max(lo, r.bit_begin()); x < std::min(hi, r.bit_end()); ++x)
                    real |= ++bits[x - lo] > 1;
            }
        }
        cells.overlap[b] = real;
    }
    return cells;
}

Rgb memory_table_colour(int table) {
    static constexpr Rgb colours[] = {
        {255, 214, 102}, {140, 200, 255}, {255, 160, 160}, {140, 200, 255}, {255, 160, 160},
        {160, 230, 160}, {230, 170, 240}, {160, 230, 160}, {230, 170, 240}, {160, 230, 160},
        {230, 170, 240}, {255, 190, 120}, {150, 220, 210}, {200, 200, 120}, {240, 180, 200},
        {180, 200, 250}, {250, 200, 160}, {160, 230, 160}, {230, 170, 240}, {160, 220, 240},
        {220, 220, 220}};
    constexpr int n = int(sizeof colours / sizeof colours[0]);
    return table >= 0 && table < n ? colours[table] : Rgb{200, 200, 200};
}

RgbPicture memory_map_picture(const MemoryMap& map) {
    const int size = std::max(map.size, 0);
    const int lines = (size + kMapColumns - 1) / kMapColumns;
    RgbPicture pic(kMapColumns * kMapCellWidth + 1, lines * kMapCellHeight + 1, 255, 255, 255);
    const MemoryCells cells = memory_cells(map);
    auto cell_x = [](int byte) { return (byte % kMapColumns) * kMapCellWidth; };
    auto cell_y = [](int byte) { return (byte / kMapColumns) * kMapCellHeight; };
    for (int b = 0; b < size; ++b) {
        const int x = cell_x(b), y = cell_y(b);
        const int t = cells.table[std::size_t(b)];
        const Rgb c = t < 0 ? kUnusedByte : memory_table_colour(t);
        pic.fill(x, y, kMapCellWidth, kMapCellHeight, 215, 215, 215);
        pic.fill(x + 1, y + 1, kMapCellWidth - 1, kMapCellHeight - 1, c.r, c.g, c.b);
        if (cells.overlap[std::size_t(b)]) {
            // A red cross, two pixels wide.
            for (int i = 2; i < kMapCellWidth - 2; ++i) {
                const int dy = 2 + (i - 2) * (kMapCellHeight - 5) / (kMapCellWidth - 5);
                for (int w = 0; w < 2; ++w) {
                    pic.set(x + i, y + dy + w, 255, 0, 0);
                    pic.set(x + kMapCellWidth - 1 - i, y + dy + w, 255, 0, 0);
                }
            }
        }
    }
    auto limit = [&](int end, Rgb c, int offset) {
        if (end <= 0 || end > size) return;
        const int b = std::min(end, size - 1);
        const int x = (end == size ? cell_x(b) + kMapCellWidth : cell_x(b)) + offset;
        pic.fill(x - 1, cell_y(b), 3, kMapCellHeight, c.r, c.g, c.b);
    };
    limit(map.read_limit, kReadLimitColour, 0);
    limit(map.write_limit, kWriteLimitColour, 2);
    return pic;
}

}  // namespace vireon
