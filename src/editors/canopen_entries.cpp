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

std::optional<Message> canopen_duplicate_entry(const std::vector<CanopenEntryRow>& rows) {
    const auto& sections = canopen_sections(CanopenFile::SdoServer);
    std::map<std::pair<int, int>, const CanopenEntryRow*> seen;
    for (const CanopenEntryRow& e : rows) {
        const auto [it, fresh] = seen.try_emplace({e.index, e.sub}, &e);
        if (fresh) continue;
        const CanopenEntryRow& first = *it->second;
        // Read in one section and written in the other with one size is
        // one read-write entry; anything else loses a row.
        if (first.section != e.section && first.bytes == e.bytes) continue;
        Message m(1339);
        m.literal(std::string(sections[std::size_t(first.section)].element))
            .text(1322)
            .literal(std::to_string(first.row))
            .text(1319)
            .literal(std::string(sections[std::size_t(e.section)].element))
            .text(1322)
            .literal(std::to_string(e.row) + ": " + hex4(e.index))
            .text(1340)
            .literal(std::to_string(e.sub));
        return m;
    }
    return std::nullopt;
}

std::optional<Message> canopen_duplicate_entry(const CanopenTables& tables) {
    if (tables.file != CanopenFile::SdoServer) return std::nullopt;
    std::vector<CanopenEntryRow> rows;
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
            rows.push_back({s, r, *index, *sub, parse_int(g.cell(r, c_bytes))});
        }
    }
    return canopen_duplicate_entry(rows);
}

}  // namespace vireon
