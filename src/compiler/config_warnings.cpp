#include "compiler/config_warnings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "compiler/folder_tables.h"
#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/can_frames.h"
#include "editors/canopen_access.h"
#include "editors/devicenet.h"
#include "editors/frame_tables.h"
#include "editors/knx_access.h"
#include "editors/modbus_access.h"
#include "editors/pargen.h"

namespace vireon {
namespace {

namespace fs = std::filesystem;

// Texts of the warnings.
constexpr int kOverlapBytes = 1310, kOverlapBits = 1311, kSameRow = 1312, kSameKey = 1313,
              kNotFilled = 1314, kOwnNode = 1315, kTpAndFp = 1316, kStationName = 1317,
              kPortZero = 1318, kAnd = 1319, kBytes = 1320, kBits = 1321, kRow = 1322, kByte = 1323,
              kSlave = 1324, kMeter = 1325, kValue = 1326, kStatus = 1327, kIdent = 1328,
              kDmx = 1329, kKeySlave = 1330, kKeyFunction = 1331, kKeyAddress = 1332,
              kKeyCobId = 1333, kKeyPgn = 1334, kKeySource = 1335, kKeyMacId = 1336,
              kKeyGroup = 1337, kDifferentLengths = 1338, kInput = 1356, kOutput = 1357;

FileFinding warning(std::string_view file, Message m) {
    m.kind = MessageKind::Warning;
    FileFinding f{file, CheckOutcome{std::move(m), 0, ""}};
    f.severity = Severity::Warning;
    return f;
}

std::string span_text(long long first, long long last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + ".." + std::to_string(last);
}

// ", bytes 10..11" or, for bit ranges, ", bits 10.3..10.5".
Message& append_bits(Message& m, long long begin, long long end, bool bits) {
    if (!bits) return m.text(kBytes).literal(span_text(begin / 8, (end - 1) / 8));
    auto bit = [](long long b) { return std::to_string(b / 8) + "." + std::to_string(b % 8); };
    return m.text(kBits).literal(begin + 1 == end ? bit(begin) : bit(begin) + ".." + bit(end - 1));
}

Message& append_row(Message& m, std::string_view section, int row) {
    return m.literal(std::string(section)).text(kRow).literal(std::to_string(row));
}

bool same_row(const MemoryRange& a, const MemoryRange& b) {
    return a.table == b.table && a.row == b.row;
}

// Two fills of one side on the same bits. Each range is compared with the
// range reaching furthest among those that start before it, so a column of
// rows on one byte gives one warning per row, never one per pair.
void overlapping_fills(const MemoryMap& map, std::vector<FileFinding>& out) {
    for (MemorySide side : {MemorySide::Knx, MemorySide::Field}) {
        std::vector<const MemoryRange*> fills;
        for (const MemoryRange& r : map.ranges) {
            if (r.use == MemoryUse::Fills && r.info().side == side &&
                r.info().rule != UseRule::ByDmxDirection)
                fills.push_back(&r);
        }
        std::stable_sort(fills.begin(), fills.end(), [](const auto* a, const auto* b) {
            return a->bit_begin() < b->bit_begin();
        });
        const MemoryRange* reach = nullptr;
        for (const MemoryRange* r : fills) {
            if (reach && r->bit_begin() < reach->bit_end() && !same_row(*r, *reach)) {
                const long long begin = r->bit_begin();
                const long long end = std::min(r->bit_end(), reach->bit_end());
                const bool bits = r->bits() || reach->bits();
                Message m(bits ? kOverlapBits : kOverlapBytes);
                // The warning stands under the second row's file; a first row
                // of another file is named with its file (the SDO client and
                // server tables share their section names).
                if (reach->info().file != r->info().file)
                    m.literal(std::string(reach->info().file) + " ");
                append_range_name(m, *reach).text(kAnd);
                append_range_name(m, *r);
                append_bits(m, begin, end, bits);
                out.push_back(warning(r->info().file, std::move(m)));
            }
            if (!reach || r->bit_end() > reach->bit_end()) reach = r;
        }
    }
}

// Sending rows whose bits no row of the other side fills: what KNX sends
// comes from the field bus, what the field bus sends comes from KNX, so a
// KNX read filling the bytes of a KNX write does not feed it. Where the
// product's field side is a bus slave without a table of its own (PROFINET,
// EtherNet/IP, BACnet ...), that bus fills what KNX sends, so there KNX
// sends are not looked at. A side that fills nothing yet is a configuration
// in the making, not a contradiction: the other side's sends are looked at
// once it fills bytes.
void unfilled_sends(const MemoryMap& map, std::vector<FileFinding>& out) {
    // One bitmap per side: the bits the KNX rows fill and those the field rows fill.
    std::vector<bool> filled[2] = {std::vector<bool>(std::size_t(map.size) * 8, false),
                                   std::vector<bool>(std::size_t(map.size) * 8, false)};
    bool fills[2] = {false, false};
    const auto side_of = [](const MemoryRange& r) {
        return r.info().side == MemorySide::Knx ? 0 : 1;
    };
    for (const MemoryRange& r : map.ranges) {
        if (r.use != MemoryUse::Fills) continue;
        const int side = side_of(r);
        fills[side] = true;
        for (long long b = r.bit_begin(); b < r.bit_end(); ++b) filled[side][std::size_t(b)] = true;
    }
    for (const MemoryRange& r : map.ranges) {
        if (r.use != MemoryUse::Sends || r.info().rule == UseRule::ByDmxDirection) continue;
        const int source = 1 - side_of(r);
        if (!fills[source]) continue;
        const std::vector<bool>& from = filled[source];
        long long b = r.bit_begin();
        while (b < r.bit_end()) {
            if (from[std::size_t(b)]) {
                ++b;
                continue;
            }
            long long e = b;
            while (e < r.bit_end() && !from[std::size_t(e)]) ++e;
            Message m(kNotFilled);
            append_range_name(m, r);
            append_bits(m, b, e, r.bits());
            out.push_back(warning(r.info().file, std::move(m)));
            b = e;
        }
    }
}

// One table of rows for the duplicate checks.
struct Rows {
    std::string_view file;
    std::string_view section;
    const TableSchema* schema;
    const Grid* grid;
    std::vector<int> rows;  // the rows that take part
};

// The row's cells that make it what it is: all but the row number and the
// free description.
std::string row_content(const Rows& t, int r) {
    const int mnemonic = t.schema->column_of("Mnemonic");
    std::string s;
    for (int c = 1; c < t.grid->cols(); ++c) {
        if (c == mnemonic) continue;
        s += trim(t.grid->cell(r, c));
        s += '\x1F';
    }
    return s;
}

// A key of a row as message pieces and a comparable text; none: the row has
// no usable key.
struct Key {
    std::string value;
    Message label;
    std::string extent;  // rows of one key must agree on this (KNX: the length); empty: no rule
};
using KeyOf = std::optional<Key> (*)(const Rows&, int row);

void duplicates(const Rows& t, KeyOf key_of, std::vector<FileFinding>& out) {
    std::map<std::string, int> contents;
    std::map<std::string, std::pair<int, std::string>> keys;  // key -> first row, extent
    for (int r : t.rows) {
        const auto [it, fresh] = contents.try_emplace(row_content(t, r), r);
        if (!fresh) {
            Message m(kSameRow);
            append_row(m, t.section, it->second).text(kAnd);
            append_row(m, t.section, r);
            out.push_back(warning(t.file, std::move(m)));
            continue;
        }
        if (!key_of) continue;
        auto key = key_of(t, r);
        if (!key) continue;
        const auto [k, first] = keys.try_emplace(key->value, r, key->extent);
        if (first) continue;
        if (!key->extent.empty() && key->extent == k->second.second) continue;
        Message m(kSameKey);
        for (const auto& piece : key->label.pieces) m.pieces.push_back(piece);
        if (!key->extent.empty()) m.text(kDifferentLengths);
        m.literal(": ");
        append_row(m, t.section, k->second.first).text(kAnd);
        append_row(m, t.section, r);
        out.push_back(warning(t.file, std::move(m)));
    }
}

const std::string& cell(const Rows& t, int r, std::string_view attribute) {
    return t.grid->cell(r, t.schema->column_of(attribute));
}

std::optional<Key> knx_key(const Rows& t, int r) {
    const std::string dest(trim(cell(t, r, "Destination_Address")));
    if (dest.empty() || dest.find('.') != std::string::npos) return std::nullopt;
    const std::string apci = to_upper_ascii(trim(cell(t, r, "APCI")));
    Key k;
    k.value = dest + "|" + apci;
    k.label = Message(kKeyGroup);
    k.label.literal(dest + " " + std::string(trim(cell(t, r, "APCI"))));
    k.extent = to_upper_ascii(trim(cell(t, r, "Bit_Mode"))) == "NO" ? "" : "bits ";
    k.extent += trim(cell(t, r, "Length"));
    return k;
}

std::optional<Key> modbus_key(const Rows& t, int r) {
    const int ip = t.schema->column_of("IP_Address");
    Key k;
    std::string slave(trim(cell(t, r, "Slave_ID")));
    if (ip >= 0) slave = std::string(trim(t.grid->cell(r, ip))) + " " + slave;
    const std::string type = to_upper_ascii(trim(cell(t, r, "Type")));
    const std::string address(trim(cell(t, r, "Address")));
    k.value = slave + "|" + type + "|" + std::to_string(int_or(address, -1));
    k.label = Message(kKeySlave);
    k.label.literal(slave).text(kKeyFunction).literal(cell(t, r, "Type"));
    k.label.text(kKeyAddress).literal(address);
    return k;
}

// Both CAN tables keep the frame type right after the COB-ID; an 11-bit and
// a 29-bit identifier of one number are different frames.
std::optional<Key> can_key(const Rows& t, int r) {
    const std::string& text = t.grid->cell(r, t.schema->key_column);
    const auto id = parse_int(trim(text));
    if (!id) return std::nullopt;
    const bool extended = can_type_extended(t.grid->cell(r, t.schema->key_column + 1));
    Key k;
    k.value = std::to_string(*id) + (extended ? "x" : "");
    k.label = Message(kKeyCobId);
    k.label.literal(std::string(trim(text)));
    return k;
}

std::optional<Key> pdo_key(const Rows& t, int r) {
    const auto id = parse_int(trim(cell(t, r, "COB-ID")));
    if (!id) return std::nullopt;
    Key k;
    k.value = std::to_string(*id);
    k.label = Message(kKeyCobId);
    k.label.literal(std::string(trim(cell(t, r, "COB-ID"))));
    return k;
}

// J1939 frames carry their Data Page beside the PGN: the same PGN on page 0
// and on page 1 are different parameter groups. NMEA 2000 frames have no
// page column.
std::optional<Key> frame_key(const Rows& t, int r) {
    const auto pgn = parse_int(trim(cell(t, r, "PGN")));
    const auto sa = parse_int(trim(cell(t, r, "SA")));
    if (!pgn || !sa) return std::nullopt;
    Key k;
    k.value = std::to_string(*pgn) + "|" + std::to_string(*sa);
    k.label = Message(kKeyPgn);
    k.label.literal(std::to_string(*pgn)).text(kKeySource).literal(std::to_string(*sa));
    if (t.schema->column_of("DP") >= 0) {
        const int page = int_or(trim(cell(t, r, "DP")), 0);
        k.value += "|" + std::to_string(page);
        if (page != 0) k.label.literal(" DP " + std::to_string(page));
    }
    return k;
}

std::optional<Key> dnet_key(const Rows& t, int r) {
    const auto id = parse_int(trim(t.grid->cell(r, dnet::ColId)));
    if (!id) return std::nullopt;
    Key k;
    k.value = std::to_string(*id);
    k.label = Message(kKeyMacId);
    k.label.literal(std::to_string(*id));
    return k;
}

std::vector<int> rows_to(int extent) {
    std::vector<int> rows;
    for (int r = 1; r <= extent; ++r) rows.push_back(r);
    return rows;
}

std::vector<int> enabled_rows(const TableSchema& s, const Grid& g, int extent,
                              bool (*enabled)(std::string_view)) {
    std::vector<int> rows;
    const int c = s.column_of("Enable");
    for (int r = 1; r <= extent; ++r) {
        if (c < 0 || enabled(g.cell(r, c))) rows.push_back(r);
    }
    return rows;
}

bool can_enabled(std::string_view enable) {
    return can_row_enabled(std::string(enable).c_str());
}

void table_warnings(int variant_code, const fs::path& dir, const FolderTables& tables,
                    std::vector<FileFinding>& out) {
    if (tables.knx) {
        const KnxAccessTable& knx = *tables.knx;
        Rows t{"KNX_SetAccess.xml", knx::WriteSection, &knx.schema, &knx.grid, {}};
        t.rows = enabled_rows(knx.schema, knx.grid, std::min(knx.rows_in_file, knx.grid.rows() - 1),
                              row_enabled);
        duplicates(t, knx_key, out);
    }
    if (tables.modbus) {
        const ModbusAccessTable& m = *tables.modbus;
        const ModbusLink link = m.link;
        const std::string_view file = link == ModbusLink::Tcp ? modbus::TcpFile : modbus::RtuFile;
        for (int w = 0; w < 2; ++w) {
            const TableSchema& s = w ? m.write_schema : m.read_schema;
            const Grid& g = w ? m.write : m.read;
            Rows t{file, w ? modbus::WriteSection : modbus::ReadSection, &s, &g, {}};
            t.rows = enabled_rows(s, g, table_extent(s, g), modbus_row_enabled);
            duplicates(t, modbus_key, out);
            if (link != ModbusLink::Tcp) continue;
            for (int r : t.rows) {
                if (parse_int(trim(cell(t, r, "Port"))) != 0) continue;
                Message msg(kPortZero);
                append_row(msg, t.section, r);
                out.push_back(warning(file, std::move(msg)));
            }
        }
    }
    for (int send = 0; send < 2; ++send) {
        if (!tables.can[std::size_t(send)]) continue;
        const CanFrameTable& c = *tables.can[std::size_t(send)];
        const std::string_view file = send ? "CAN_Send_Frames.xml" : "CAN_Rec_Frames.xml";
        Rows t{file, send ? can::SendRoot : can::RecRoot, &c.schema, &c.grid, {}};
        t.rows = enabled_rows(c.schema, c.grid, table_extent(c.schema, c.grid), can_enabled);
        duplicates(t, can_key, out);
    }
    for (const auto& frames : tables.frames) {
        if (!frames) continue;
        const FrameTable& f = *frames;
        const FrameTableInfo& info = frame_info(f.kind);
        Rows t{info.file, info.receive ? "Receive" : "Transmit", &f.schema, &f.grid, {}};
        t.rows = rows_to(f.extent());
        duplicates(t, frame_key, out);
        const int tp = f.schema.column_of("TP"), fp = f.schema.column_of("FP");
        if (tp < 0 || fp < 0) continue;
        for (int r : t.rows) {
            if (f.grid.cell(r, tp) != "Y" || f.grid.cell(r, fp) != "Y") continue;
            Message msg(kTpAndFp);
            append_row(msg, t.section, r);
            out.push_back(warning(info.file, std::move(msg)));
        }
    }
    if (std::any_of(tables.canopen.begin(), tables.canopen.end(),
                    [](const auto& t) { return t != nullptr; })) {
        const std::optional<std::string> own = [&]() -> std::optional<std::string> {
            const ParLoad p = load_pargen(dir / "ParGen.xml", variant_code);
            if (!p.values.has("CANopen_IDDev")) return std::nullopt;
            return std::string(p.values.value("CANopen_IDDev"));
        }();
        for (const auto& loaded : tables.canopen) {
            if (!loaded) continue;
            const CanopenTables& c = *loaded;
            const CanopenFile file = c.file;
            for (int s = 0; s < 2; ++s) {
                const TableSchema& schema = c.schema[std::size_t(s)];
                const Grid& g = c.grid[std::size_t(s)];
                Rows t{canopen_file_name(file),
                       canopen_sections(file)[std::size_t(s)].element,
                       &schema,
                       &g,
                       {}};
                int extent = 0;
                while (extent + 1 < g.rows() &&
                       !canopen_key_blank(g.cell(extent + 1, schema.key_column).c_str()))
                    ++extent;
                t.rows = rows_to(extent);
                // The server's entries twice are refused by the check itself.
                duplicates(t, file == CanopenFile::Pdo ? pdo_key : nullptr, out);
                if (file != CanopenFile::SdoClient || !own) continue;
                const auto own_id = parse_int(trim(*own));
                for (int r : t.rows) {
                    if (!own_id || parse_int(trim(cell(t, r, "Device_ID"))) != *own_id) continue;
                    Message msg(kOwnNode);
                    msg.literal(std::to_string(*own_id) + ": ");
                    append_row(msg, t.section, r);
                    out.push_back(warning(t.file, std::move(msg)));
                }
            }
        }
    }
    if (has_step(variant_code, StepButton::DNet_Net)) {
        DNetNetwork n;
        if (n.load(dir / dnet::NetFile).file != XmlLoad::Malformed) {
            Rows t{dnet::NetFile, "DNET_Net", &n.schema, &n.grid, rows_to(n.extent())};
            duplicates(t, dnet_key, out);
        }
    }
}

void pargen_warnings(int variant_code, const fs::path& dir, std::vector<FileFinding>& out) {
    const ParLoad p = load_pargen(dir / "ParGen.xml", variant_code);
    if (p.status == XmlLoad::Malformed) return;
    for (const ParKey* key : p.values.keys()) {
        if (key->fixed || key->form != ParForm::Text) continue;
        const std::string upper = to_upper_ascii(key->name);
        if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, "PORT") != 0) continue;
        if (parse_int(trim(p.values.value(key->name))) != 0) continue;
        Message m(kPortZero);
        m.literal(key->name);
        out.push_back(warning("ParGen.xml", std::move(m)));
    }
    if ((variant_code == 12 || variant_code == 1012) && p.values.has("PROFINET_NAME_STA")) {
        const std::string& name = p.values.value("PROFINET_NAME_STA");
        if (!profinet_station_name_valid(name)) {
            Message m(kStationName);
            m.literal("\"" + name + "\"");
            out.push_back(warning("ParGen.xml", std::move(m)));
        }
    }
}

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool profinet_station_name_valid(std::string_view name) {
    if (name.empty() || name.size() > 240) return false;
    std::vector<std::string_view> labels;
    for (std::size_t from = 0;;) {
        const std::size_t dot = name.find('.', from);
        labels.push_back(name.substr(from, dot == std::string_view::npos ? dot : dot - from));
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    for (std::string_view l : labels) {
        if (l.empty() || l.size() > 63 || l.front() == '-' || l.back() == '-') return false;
        for (char c : l) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
        }
    }
    // "n.n.n.n" with numbers of up to three digits reads as an IP address.
    if (labels.size() == 4 && std::all_of(labels.begin(), labels.end(), [](std::string_view l) {
            return all_digits(l) && l.size() <= 3;
        }))
        return false;
    // "port-xyz" and "port-xyz-abcde" name the ports of a device.
    const std::string_view first = labels.front();
    if (first.size() >= 8 && first.substr(0, 5) == "port-" && all_digits(first.substr(5, 3)) &&
        (first.size() == 8 ||
         (first.size() == 14 && first[8] == '-' && all_digits(first.substr(9, 5)))))
        return false;
    return true;
}

Message& append_range_name(Message& m, const MemoryRange& r) {
    const MemoryTable& t = r.info();
    switch (t.rule) {
        case UseRule::ByDmxDirection:
            return m.text(kDmx);
        default:
            break;
    }
    if (t.step == StepButton::DNet_Offset) {
        m.text(kSlave).literal(std::to_string(r.row));
        m.text(r.use == MemoryUse::Fills ? kInput : kOutput);
        return m.text(kByte).literal(std::to_string(r.item));
    }
    if (t.step == StepButton::MBus) {
        m.text(kMeter).literal(std::to_string(r.row));
        if (r.item == -1) return m.text(kStatus);
        if (r.item == -2) return m.text(kIdent);
        return m.text(kValue).literal(std::to_string(r.item));
    }
    append_row(m, t.section, r.row);
    if (r.item > 0) m.text(kByte).literal(std::to_string(r.item));
    return m;
}

std::vector<FileFinding> configuration_warnings(int variant_code, const fs::path& dir,
                                                const MemoryMap& map) {
    const SharedXmlLoads shared;
    return configuration_warnings(variant_code, dir, map, load_folder_tables(variant_code, dir));
}

std::vector<FileFinding> configuration_warnings(int variant_code, const fs::path& dir,
                                                const MemoryMap& map, const FolderTables& tables) {
    std::vector<FileFinding> out;
    if (!find_variant(variant_code)) return out;
    pargen_warnings(variant_code, dir, out);
    table_warnings(variant_code, dir, tables, out);
    overlapping_fills(map, out);
    unfilled_sends(map, out);
    // File by file in the order of the product's steps.
    const auto files = checked_files_of(variant_code);
    auto order = [&](std::string_view file) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i]->file == file) return int(i);
        }
        return int(files.size());
    };
    std::stable_sort(out.begin(), out.end(), [&](const FileFinding& a, const FileFinding& b) {
        return order(a.file) < order(b.file);
    });
    return out;
}

MapAndWarnings memory_map_and_warnings(int variant_code, const fs::path& dir) {
    // The map and the warnings read the same files: each is loaded once.
    const SharedXmlLoads shared;
    const FolderTables tables = load_folder_tables(variant_code, dir);
    MapAndWarnings out;
    out.map = build_memory_map(variant_code, dir, tables);
    out.warnings = configuration_warnings(variant_code, dir, out.map, tables);
    return out;
}

std::vector<FileFinding> configuration_warnings(int variant_code, const fs::path& dir) {
    return memory_map_and_warnings(variant_code, dir).warnings;
}

}  // namespace vireon
