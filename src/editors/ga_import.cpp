#include "editors/ga_import.h"

#include <algorithm>
#include <map>

#include "core/codes.h"
#include "core/echo.h"
#include "core/numbers.h"
#include "core/utf8.h"

namespace vireon {
namespace {

// Size of the common datapoint types by main number. Every entry is copied
// raw ("None"): a conversion depends on what the field side expects and
// stays the user's choice.
constexpr DptLayout kDptLayouts[] = {
    {1, 1, "None"},     // boolean
    {2, 2, "None"},     // 1-bit controlled
    {3, 4, "None"},     // 3-bit controlled (dimming, blinds)
    {4, 8, "None"},     // character
    {5, 8, "None"},     // 8-bit unsigned (scaling, angle)
    {6, 8, "None"},     // 8-bit signed
    {7, 16, "None"},    // 16-bit unsigned
    {8, 16, "None"},    // 16-bit signed
    {9, 16, "None"},    // 16-bit float
    {10, 24, "None"},   // time of day
    {11, 24, "None"},   // date
    {12, 32, "None"},   // 32-bit unsigned
    {13, 32, "None"},   // 32-bit signed
    {14, 32, "None"},   // 32-bit float
    {15, 32, "None"},   // access data
    {16, 112, "None"},  // 14-character string
    {17, 8, "None"},    // scene number
    {18, 8, "None"},    // scene control
    {19, 64, "None"},   // date and time
    {20, 8, "None"},    // 8-bit enumeration
    {21, 8, "None"},    // 8-bit set
    {22, 16, "None"},   // 16-bit set
    {23, 2, "None"},    // 2-bit enumeration
    {25, 8, "None"},    // two nibbles
    {26, 8, "None"},    // scene info
    {27, 32, "None"},   // combined on/off info
    {29, 64, "None"},   // 64-bit signed (energy)
    {232, 24, "None"},  // RGB colour
    {238, 8, "None"},   // scene configuration
    {242, 48, "None"},  // xyY colour
    {251, 48, "None"},  // RGBW colour
};

constexpr const char* kSourceAddress = "0.0.0";
constexpr const char* kPriority = "Low";

bool upper_is(std::string_view text, std::string_view word) {
    return to_upper_ascii(text) == word;
}

// Cuts a UTF-8 text to `limit` characters; true when something was cut.
bool cut_characters(std::string& text, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == limit) {
            text.resize(i);
            return true;
        }
    }
    return false;
}

// The exchange memory bit by bit: what the rows of the table hold.
class Occupancy {
  public:
    explicit Occupancy(int bytes) : bits_(std::size_t(std::max(bytes, 0)) * 8, false) {}

    void mark(long first_bit, long count) {
        for (long b = std::max(first_bit, 0L); b < first_bit + count && b < size(); ++b)
            bits_[std::size_t(b)] = true;
    }
    bool free(long first_bit, long count) const {
        for (long b = first_bit; b < first_bit + count; ++b) {
            if (b < 0 || b >= size() || bits_[std::size_t(b)]) return false;
        }
        return true;
    }
    long size() const { return long(bits_.size()); }

  private:
    std::vector<bool> bits_;
};

// The bits one existing row occupies (first bit, count); rows whose numbers
// cannot be read hold nothing known.
std::optional<std::pair<long, long>> row_bits(const Grid& grid, int r) {
    const auto position = parse_int(grid.cell(r, knx::Position));
    const auto length = parse_int(grid.cell(r, knx::Length));
    if (!position || !length || *position < 0 || *length < 1) return std::nullopt;
    const std::string& bit_mode = grid.cell(r, knx::BitMode);
    if (upper_is(bit_mode, "NO")) return std::pair{long(*position) * 8, long(*length) * 8};
    const auto bit = parse_int(bit_mode);
    if (bit && *bit >= 0 && *bit <= 7) return std::pair{long(*position) * 8 + *bit, long(*length)};
    return std::nullopt;
}

void mark_row(Occupancy& memory, const Grid& grid, int r) {
    if (const auto bits = row_bits(grid, r)) memory.mark(bits->first, bits->second);
}

// The first free place at or after `cursor` (bits) for a value of `bits`
// bits ending before `end` (bits); bit values stay inside one byte, byte
// values start on a byte.
std::optional<long> find_place(const Occupancy& memory, long cursor, int bits, long end) {
    if (bits % 8 == 0) {
        for (long at = (cursor + 7) / 8 * 8; at + bits <= end; at += 8) {
            if (memory.free(at, bits)) return at;
        }
        return std::nullopt;
    }
    for (long at = cursor; at + bits <= end; ++at) {
        if (at % 8 + bits > 8) continue;
        if (memory.free(at, bits)) return at;
    }
    return std::nullopt;
}

Message note(const GroupAddressEntry& e, int text) {
    Message m;
    m.kind = MessageKind::Warning;
    m.literal(e.address + " \"" + echo_outside(e.name) + "\"");
    m.text(text);
    return m;
}

}  // namespace

std::optional<int> dpt_main_number(std::string_view dpt) {
    std::string text = to_upper_ascii(trim(dpt));
    std::string_view t = text;
    if (t.starts_with("DPST-")) {
        t.remove_prefix(5);
    } else if (t.starts_with("DPT-")) {
        t.remove_prefix(4);
    } else if (t.starts_with("DPT")) {
        t = trim(t.substr(3));
    }
    std::size_t digits = 0;
    while (digits < t.size() && digits < 4 && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (digits == 0 || digits == 4) return std::nullopt;
    if (digits < t.size() && t[digits] != '-' && t[digits] != '.') return std::nullopt;
    const int main = *parse_int(t.substr(0, digits));
    if (main < 1) return std::nullopt;
    return main;
}

std::optional<DptLayout> dpt_layout(std::string_view dpt) {
    const auto main = dpt_main_number(dpt);
    if (!main) return std::nullopt;
    for (const DptLayout& l : kDptLayouts) {
        if (l.main == *main) return l;
    }
    return std::nullopt;
}

int last_used_row(const KnxAccessTable& table) {
    const Grid& grid = table.grid;
    // An empty table is searched whole: the text columns are listed once.
    std::vector<int> columns;
    for (int c = 1; c < table.schema.cols() && c < grid.cols(); ++c) {
        if (table.schema.column(c).kind != CellKind::CheckBox) columns.push_back(c);
    }
    for (int r = grid.rows() - 1; r >= 1; --r) {
        const std::string* row = &grid.cell(r, 0);
        for (const int c : columns) {
            if (!trim(row[c]).empty()) return r;
        }
    }
    return 0;
}

std::optional<Message> import_blocked(const KnxAccessTable& table) {
    const int extent = table_extent(table.schema, table.grid);
    if (last_used_row(table) <= extent) return std::nullopt;
    Message m(ga_text::Gap);
    m.literal(std::to_string(extent + 1)).text(ga_text::GapEnd);
    return m;
}

bool import_has_direction(int variant, const KnxSizes& sizes) {
    return !knx_dmx_out(variant, sizes);
}

ImportPlan plan_import(const KnxAccessTable& table, const std::vector<GroupAddressEntry>& chosen,
                       const ImportOptions& options) {
    ImportPlan plan;
    const Grid& grid = table.grid;
    const int memory_bytes = table.sizes.Max_Num_Byte;
    const std::string direction = import_has_direction(table.variant, table.sizes)
                                      ? (upper_is(options.direction, "READ") ? "Read" : "Write")
                                      : "Read";
    const bool reads = direction == "Read";

    // The area a value of this direction may use: the whole memory, or the
    // read or write area of the products that have both.
    int area = memory_bytes;
    if (knx_has_direction_limits(table.variant)) {
        area = std::min(
            area, reads ? table.sizes.Num_Byte_Read_InPROFI : table.sizes.Num_Byte_Write_OutPROFI);
    }
    const long end = long(std::max(area, 0)) * 8;

    Occupancy memory(memory_bytes);
    // Every row that holds anything: rows below an empty Source Add hold
    // their places in the memory too, and are never overwritten.
    const int extent = last_used_row(table);
    std::map<int, int> in_table;  // group address -> first row of this direction
    for (int r = 1; r <= extent; ++r) {
        mark_row(memory, grid, r);
        const std::string_view dest = trim(grid.cell(r, knx::Dest));
        if (!Has_No_Dot(dest)) continue;
        const auto value = group_address_value(dest);
        if (value && upper_is(grid.cell(r, knx::APCI), to_upper_ascii(direction)))
            in_table.emplace(*value, r);
    }

    std::map<int, int> seen;  // group address -> line of its first listing
    long cursor = long(std::max(options.start_position, 0)) * 8;
    if (options.after_last_row) {
        // Right after the value of the last row that has a readable place;
        // from the start of the memory when no row has one.
        cursor = 0;
        for (int r = extent; r >= 1; --r) {
            if (const auto bits = row_bits(grid, r)) {
                cursor = bits->first + bits->second;
                break;
            }
        }
    }
    // Sizes that found no place: nothing of that size fits later either,
    // since the cursor only moves on and the memory only fills.
    std::map<int, bool> no_room;
    int next_row = extent + 1;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const GroupAddressEntry& e = chosen[i];
        if (seen.contains(e.value)) {
            plan.notes.push_back(note(e, ga_text::Duplicate).literal(std::to_string(e.line)));
            ++plan.skipped;
            continue;
        }
        seen.emplace(e.value, e.line);
        if (auto row = in_table.find(e.value); row != in_table.end()) {
            plan.notes.push_back(note(e, ga_text::InTable).literal(std::to_string(row->second)));
            ++plan.skipped;
            continue;
        }
        if (next_row > knx::Rows) {
            plan.notes.push_back(note(e, ga_text::TableFull));
            ++plan.skipped;
            continue;
        }
        const std::optional<DptLayout> layout = dpt_layout(e.dpt);
        std::optional<long> place;
        if (layout) {
            if (!no_room[layout->bits]) place = find_place(memory, cursor, layout->bits, end);
            if (!place) {
                no_room[layout->bits] = true;
                plan.notes.push_back(note(e, ga_text::MemoryFull));
                ++plan.skipped;
                continue;
            }
            memory.mark(*place, layout->bits);
            cursor = *place + layout->bits;
        }

        ImportPlan::NewRow row;
        row.entry = i;
        row.row = next_row++;
        row.cells.assign(knx::Count, "");
        auto& c = row.cells;
        c[knx::N] = std::to_string(row.row);
        c[knx::Enable] = "Y";
        c[knx::Source] = kSourceAddress;
        c[knx::Dest] = e.address;
        c[knx::APCI] = direction;
        c[knx::Priority] = kPriority;
        c[knx::Format] = layout ? std::string(layout->format) : "None";
        c[knx::Extended] = "N";
        c[knx::ReTest] = "N";
        c[knx::OnCMD] = "N";
        // A written value goes out when the field side changes it.
        c[knx::OnChange] = reads ? "N" : "Y";
        c[knx::OnTimer] = "N";
        c[knx::TimeOut] = "0";
        if (layout) {
            const bool bit_value = layout->bits % 8 != 0;
            c[knx::Position] = std::to_string(*place / 8);
            c[knx::BitMode] = bit_value ? std::to_string(*place % 8) : "No";
            c[knx::Length] = std::to_string(bit_value ? layout->bits : layout->bits / 8);
        } else {
            row.needs_completion = true;
            plan.notes.push_back(note(e, ga_text::UnknownType).literal(std::to_string(row.row)));
        }
        // A label of one line: line breaks and other control characters of
        // a quoted CSV field would not come back from the file as read.
        std::string mnemonic = e.name;
        replace_control_characters(mnemonic);
        if (cut_characters(mnemonic, kMnemonicLimit))
            plan.notes.push_back(note(e, ga_text::NameCut).literal(std::to_string(row.row)));
        c[knx::Mnemonic] = std::move(mnemonic);
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

void apply_import(KnxAccessTable& table, const ImportPlan& plan) {
    for (const ImportPlan::NewRow& row : plan.rows) {
        for (int c = 1; c < knx::Count; ++c) table.grid.set(row.row, c, row.cells[std::size_t(c)]);
    }
    CompileRowNumber(table.grid);
}

std::optional<std::vector<GroupAddressEntry>> addresses_in_range(
    const std::vector<GroupAddressEntry>& all, std::string_view range) {
    const std::string_view r = trim(range);
    const std::size_t slash = r.find('/');
    const auto main = parse_int(trim(r.substr(0, slash)));
    if (!main || *main < 0 || *main > 31) return std::nullopt;
    std::optional<int> middle;
    if (slash != std::string_view::npos) {
        middle = parse_int(trim(r.substr(slash + 1)));
        if (!middle || *middle < 0 || *middle > 7) return std::nullopt;
    }
    std::vector<GroupAddressEntry> out;
    for (const GroupAddressEntry& e : all) {
        if (e.value / 2048 != *main) continue;
        if (middle && (e.value / 256) % 8 != *middle) continue;
        out.push_back(e);
    }
    return out;
}

}  // namespace vireon
