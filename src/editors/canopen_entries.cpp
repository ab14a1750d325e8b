#include "editors/canopen_entries.h"

#include <map>
#include <utility>

#include "core/numbers.h"

namespace vireon {

namespace {
std::string hex4(int v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
    return s;
}
}  // namespace

std::optional<Message> canopen_duplicate_entry(const CanopenTables& tables) {
    if (tables.file != CanopenFile::SdoServer) return std::nullopt;
    const auto& sections = canopen_sections(tables.file);
    struct First {
        int section, row;
        std::optional<std::int32_t> bytes;
    };
    std::map<std::pair<int, int>, First> seen;
    for (int s = 0; s < 2; ++s) {
        const TableSchema& schema = tables.schema[std::size_t(s)];
        const Grid& g = tables.grid[std::size_t(s)];
        const int c_index = schema.column_of("Index"), c_sub = schema.column_of("SubIndex");
        const int c_bytes = schema.column_of("NByte");
        for (int r = 1; r < g.rows(); ++r) {
            if (canopen_key_blank(g.cell(r, schema.key_column).c_str())) break;
            const auto index = parse_int(g.cell(r, c_index));
            const auto sub = parse_int(g.cell(r, c_sub));
            if (!index || !sub) continue;
            const auto bytes = parse_int(g.cell(r, c_bytes));
            const auto [it, fresh] = seen.try_emplace({*index, *sub}, First{s, r, bytes});
            if (fresh) continue;
            const auto [first_section, first_row, first_bytes] = it->second;
            // Read in one section and written in the other with one size is
            // one read-write entry; anything else loses a row.
            if (first_section != s && first_bytes == bytes) continue;
            Message m(1339);
            m.literal(std::string(sections[std::size_t(first_section)].element))
                .text(1322)
                .literal(std::to_string(first_row))
                .text(1319)
                .literal(std::string(sections[std::size_t(s)].element))
                .text(1322)
                .literal(std::to_string(r) + ": " + hex4(*index))
                .text(1340)
                .literal(std::to_string(*sub));
            return m;
        }
    }
    return std::nullopt;
}

}  // namespace vireon
