#include "editors/devicenet.h"

#include <utility>

#include "core/numbers.h"
#include "core/variants.h"
#include "core/xml_io.h"

namespace vireon {
namespace {

constexpr int kRowPrefix = 636;  // "Error row "
constexpr int kIdRange = 637;
constexpr int kInRange = 638;
constexpr int kOutRange = 639;
constexpr int kSameByte = 660;
constexpr int kFirstId = 661;
constexpr int kFirstByte = 662;
constexpr int kSecondId = 663;
constexpr int kSecondByte = 664;
constexpr int kMaxId = 63;

ColumnSchema column(int header, std::string attribute, int width) {
    ColumnSchema c;
    c.header_text = header;
    c.attribute = std::move(attribute);
    c.width = width;
    return c;
}

ColumnSchema row_number(int header, int width, bool hidden = false) {
    ColumnSchema c;
    c.header_text = header;
    c.width = width;
    c.hidden = hidden;
    return c;
}

std::optional<int> number_in(const std::string& cell, int lo, int hi) {
    const auto v = parse_int(cell);
    if (v && *v >= lo && *v <= hi) return *v;
    return std::nullopt;
}

std::optional<int> position_of(const std::string& offset) {
    return number_in(offset, 0, dnet::Positions - 1);
}

const char* direction(bool input) {
    return input ? "ByteIN" : "ByteOUT";
}

// An offset that is neither "None" nor a position cannot come from the
// drop-down; it is named rather than guessed at.
Message bad_offset(bool input, const TSlave_DN& slave, std::size_t byte,
                   const std::string& offset) {
    Message m;
    m.literal(std::string("Error in ") + direction(input) + "! ID = " + std::to_string(slave.ID) +
              " Byte = " + std::to_string(byte) + ": \"" + offset +
              "\" is neither \"None\" nor a position from 0 to " +
              std::to_string(dnet::Positions - 1) + ".");
    return m;
}

std::vector<std::string>& offsets_of(TSlave_DN& s, bool input) {
    return input ? s.SL_ByteIN : s.SL_ByteOUT;
}
const std::vector<std::string>& offsets_of(const TSlave_DN& s, bool input) {
    return input ? s.SL_ByteIN : s.SL_ByteOUT;
}
std::vector<std::string>& mnemonics_of(TSlave_DN& s, bool input) {
    return input ? s.SL_ByteIN_M : s.SL_ByteOUT_M;
}
const std::vector<std::string>& mnemonics_of(const TSlave_DN& s, bool input) {
    return input ? s.SL_ByteIN_M : s.SL_ByteOUT_M;
}

// Reads the rows of one direction of one slave; rows beyond the slave's
// bytes are ignored. False when a row lacks an attribute (`result` says which).
bool load_bytes(pugi::xml_node section, TSlave_DN& slave, bool input, int slave_number,
                TableLoad& result) {
    auto& offsets = offsets_of(slave, input);
    auto& mnemonics = mnemonics_of(slave, input);
    std::size_t byte = 0;
    for (pugi::xml_node row = section.first_child(); row && byte < offsets.size();
         row = row.next_sibling()) {
        if (row.type() != pugi::node_element) continue;
        const pugi::xml_attribute offset = row.attribute("Offset");
        const pugi::xml_attribute mnemonic = row.attribute("Mnemonic");
        if (!offset || !mnemonic) {
            result.stopped_row = int(byte) + 1;
            result.missing_attribute = offset ? "Mnemonic" : "Offset";
            result.section =
                std::string(direction(input)) + " of slave " + std::to_string(slave_number);
            return false;
        }
        offsets[byte] = offset.value();
        mnemonics[byte] = mnemonic.value();
        ++byte;
        ++result.rows_loaded;
    }
    return true;
}

void append_bytes(pugi::xml_node node, const TSlave_DN& slave, bool input) {
    pugi::xml_node section = node.append_child(direction(input));
    const auto& offsets = offsets_of(slave, input);
    const auto& mnemonics = mnemonics_of(slave, input);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        pugi::xml_node row = section.append_child("row");
        row.append_attribute("Offset").set_value(offsets[i].c_str());
        row.append_attribute("Mnemonic").set_value(mnemonics[i].c_str());
    }
}

TableSchema network_schema() {
    TableSchema s;
    s.columns = {row_number(631, 32),       column(632, "ID", 64),        column(633, "NB_IN", 96),
                 column(634, "NB_OUT", 96), column(635, "Mnemonic", 260), row_number(-1, 0, true)};
    s.data_rows = dnet::Slaves;
    s.key_column = dnet::ColId;
    return s;
}

TableSchema slave_schema() {
    TableSchema s;
    s.columns = {row_number(-1, 0, true), column(650, "ID", 48), column(651, "NB_IN", 96),
                 column(652, "NB_OUT", 96), column(653, "Mnemonic", 200)};
    s.data_rows = dnet::Slaves;
    s.key_column = dnet::ColId;
    return s;
}

TableSchema byte_schema(bool input) {
    const int first = input ? 654 : 657;
    TableSchema s;
    ColumnSchema offset = column(first + 1, "Offset", 96);
    offset.kind = CellKind::FixedList;
    offset.choices.reserve(dnet::Positions + 1);
    offset.choices.push_back(dnet::None);
    for (std::string& n : number_choices(dnet::Positions)) offset.choices.push_back(std::move(n));
    offset.reset_value = dnet::None;
    ColumnSchema mnemonic = column(first + 2, "Mnemonic", 200);
    s.columns = {row_number(first, 48), std::move(offset), std::move(mnemonic)};
    s.data_rows = dnet::MaxBytes;
    // Every byte is a row of the file.
    s.key_column = 0;
    return s;
}

}  // namespace

const TableSchema& dnet_network_schema() {
    static const TableSchema s = network_schema();
    return s;
}

const TableSchema& dnet_slave_schema() {
    static const TableSchema s = slave_schema();
    return s;
}

const TableSchema& dnet_byte_schema(bool input) {
    static const TableSchema in = byte_schema(true);
    static const TableSchema out = byte_schema(false);
    return input ? in : out;
}

std::optional<Message> check_dnet_network(const Grid& grid, const TableSchema& schema) {
    const int extent = table_extent(schema, grid);
    for (int r = 1; r <= extent; ++r) {
        // An empty cell is reported as required, not as out of range.
        auto fail_at = [&](int c, int rule) {
            return cell_failure(schema, c, grid.cell(r, c), kRowPrefix, r, rule);
        };
        if (!number_in(grid.cell(r, dnet::ColId), 0, kMaxId)) return fail_at(dnet::ColId, kIdRange);
        if (!number_in(grid.cell(r, dnet::ColIn), 0, dnet::MaxBytes))
            return fail_at(dnet::ColIn, kInRange);
        if (!number_in(grid.cell(r, dnet::ColOut), 0, dnet::MaxBytes))
            return fail_at(dnet::ColOut, kOutRange);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- network

DNetNetwork::DNetNetwork() : schema(dnet_network_schema()), grid(make_grid(schema)) {}

TableLoad DNetNetwork::load(const std::filesystem::path& net_file) {
    reset_rows(schema, grid);
    const TableTarget targets[] = {{"", &schema, &grid}};
    TableLoad loaded = load_table_file(net_file, targets);
    for (int r = 1; r <= loaded.rows_loaded; ++r) grid.set(r, dnet::ColOrigin, std::to_string(r));
    return loaded;
}

pugi::xml_document DNetNetwork::document() const {
    const TableSection sections[] = {{"", &schema, &grid}};
    return table_document("DNET_Net", variant(7).version_text, sections);
}

WriteResult DNetNetwork::save(const std::filesystem::path& net_file,
                              const std::filesystem::path& offset_file) const {
    const int n = extent();
    std::vector<int> origin(std::size_t(n) + 1, 0);
    for (int r = 1; r <= n; ++r) origin[std::size_t(r)] = int_or(grid.cell(r, dnet::ColOrigin), 0);

    // The offsets follow their slave: the offset file is rebuilt in the new
    // order when the list gained, lost or moved rows. A file that cannot be
    // read is left for the offset window to report.
    std::optional<std::string> previous;
    pugi::xml_document old;
    const pugi::xml_node old_root =
        load_xml_file(offset_file, old) == XmlLoad::Ok ? first_node_root(old) : pugi::xml_node();
    if (old_root) {
        std::vector<pugi::xml_node> nodes;
        for (pugi::xml_node node : old_root.children("Nodo_DNET")) nodes.push_back(node);
        bool same = int(nodes.size()) == n;
        for (int r = 1; same && r <= n; ++r) same = origin[std::size_t(r)] == r;
        if (!same) {
            pugi::xml_document moved;
            pugi::xml_node root = moved.append_child("Define_Offset");
            add_version_comment(moved, variant(7).version_text);
            for (int r = 1; r <= n; ++r) {
                const int o = origin[std::size_t(r)];
                if (o >= 1 && o <= int(nodes.size())) {
                    root.append_copy(nodes[std::size_t(o - 1)]);
                } else {
                    pugi::xml_node fresh = root.append_child("Nodo_DNET");
                    fresh.append_child("ByteIN");
                    fresh.append_child("ByteOUT");
                }
            }
            std::string bytes;
            if (read_file(offset_file, bytes)) previous = std::move(bytes);
            if (WriteResult w = save_xml_file(moved, offset_file); !w) return w;
        }
    }
    WriteResult written = save_xml_file(document(), net_file);
    // Without the new list the old offset file is the one that matches.
    if (!written && previous) write_file_atomic(offset_file, *previous);
    return written;
}

// ---------------------------------------------------------------- offsets

TSlave_DN::TSlave_DN(std::uint8_t id, std::uint16_t in, std::uint16_t out)
    : ID(id),
      ByteIN(in),
      ByteOUT(out),
      SL_ByteIN(in, dnet::None),
      SL_ByteOUT(out, dnet::None),
      SL_ByteIN_M(in),
      SL_ByteOUT_M(out) {}

DNetOffsets::DNetOffsets() : slave_schema(dnet_slave_schema()), slaves(make_grid(slave_schema)) {}

DNetOffsets::Loaded DNetOffsets::load(const std::filesystem::path& net_file,
                                      const std::filesystem::path& offset_file) {
    Loaded result;
    List_Slaves_DN.clear();
    reset_rows(slave_schema, slaves);

    // Load_Slave_DN
    const TableTarget targets[] = {{"", &slave_schema, &slaves}};
    result.network = load_table_file(net_file, targets);
    if (result.network.file == XmlLoad::Malformed) return result;
    result.network_fault = check_dnet_network(slaves);
    const int n = table_extent(slave_schema, slaves);
    for (int r = 1; r <= n; ++r) {
        const auto id = number_in(slaves.cell(r, dnet::ColId), 0, kMaxId);
        const auto in = number_in(slaves.cell(r, dnet::ColIn), 0, dnet::MaxBytes);
        const auto out = number_in(slaves.cell(r, dnet::ColOut), 0, dnet::MaxBytes);
        List_Slaves_DN.emplace_back(std::uint8_t(id.value_or(0)), std::uint16_t(in.value_or(0)),
                                    std::uint16_t(out.value_or(0)));
    }

    // Load_Offset_Slave_DN: the i-th node belongs to the i-th slave.
    pugi::xml_document doc;
    result.offsets.file = load_xml_file(offset_file, doc, &result.offsets.file_error);
    if (result.offsets.file != XmlLoad::Ok) return result;
    const pugi::xml_node root = first_node_root(doc);
    if (!root) {
        result.offsets.file = XmlLoad::Malformed;
        result.offsets.file_error =
            "\"" + offset_file.filename().string() + "\" does not start with an element";
        return result;
    }
    std::size_t i = 0;
    for (pugi::xml_node node : root.children("Nodo_DNET")) {
        if (i == List_Slaves_DN.size()) break;
        TSlave_DN& slave = List_Slaves_DN[i++];
        for (bool input : {true, false}) {
            if (!load_bytes(node.child(direction(input)), slave, input, int(i), result.offsets))
                return result;
        }
    }
    return result;
}

Grid DNetOffsets::byte_grid(int slave, bool input) const {
    const TSlave_DN& s = List_Slaves_DN.at(std::size_t(slave));
    const auto& offsets = offsets_of(s, input);
    const auto& mnemonics = mnemonics_of(s, input);
    Grid grid(int(offsets.size()) + 1, 3);
    for (std::size_t b = 0; b < offsets.size(); ++b) {
        const int r = int(b) + 1;
        grid.set(r, 0, std::to_string(b));
        grid.set(r, dnet::ColOffset, offsets[b]);
        grid.set(r, dnet::ColByteMnemonic, mnemonics[b]);
    }
    return grid;
}

void DNetOffsets::store_byte_grid(int slave, bool input, const Grid& grid) {
    TSlave_DN& s = List_Slaves_DN.at(std::size_t(slave));
    auto& offsets = offsets_of(s, input);
    auto& mnemonics = mnemonics_of(s, input);
    for (std::size_t b = 0; b < offsets.size() && int(b) + 1 < grid.rows(); ++b) {
        offsets[b] = grid.cell(int(b) + 1, dnet::ColOffset);
        mnemonics[b] = grid.cell(int(b) + 1, dnet::ColByteMnemonic);
    }
}

std::optional<Message> DNetOffsets::Check_Data() const {
    if (auto fault = check_dnet_network(slaves)) return fault;
    return check_offsets();
}

std::optional<Message> DNetOffsets::check_offsets() const {
    // Reset_Array_Check: which slave and byte holds each position.
    struct Mark {
        const TSlave_DN* slave = nullptr;
        std::size_t byte = 0;
    };
    std::vector<Mark> used(dnet::Positions);
    for (const TSlave_DN& slave : List_Slaves_DN) {
        for (std::size_t b = 0; b < slave.SL_ByteOUT.size(); ++b) {
            const std::string& offset = slave.SL_ByteOUT[b];
            if (offset == dnet::None) continue;
            const auto pos = position_of(offset);
            if (!pos) return bad_offset(false, slave, b, offset);
            Mark& mark = used[std::size_t(*pos)];
            if (mark.slave) {
                Message m(kSameByte);
                m.literal("\n( ")
                    .text(kFirstId)
                    .literal(std::to_string(mark.slave->ID))
                    .text(kFirstByte)
                    .literal(std::to_string(mark.byte))
                    .text(kSecondId)
                    .literal(std::to_string(slave.ID))
                    .text(kSecondByte)
                    .literal(std::to_string(b) + ")");
                return m;
            }
            mark = {&slave, b};
        }
    }
    for (const TSlave_DN& slave : List_Slaves_DN) {
        for (std::size_t b = 0; b < slave.SL_ByteIN.size(); ++b) {
            const std::string& offset = slave.SL_ByteIN[b];
            if (offset != dnet::None && !position_of(offset))
                return bad_offset(true, slave, b, offset);
        }
    }
    return std::nullopt;
}

pugi::xml_document DNetOffsets::document() const {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Define_Offset");
    add_version_comment(doc, variant(7).version_text);
    for (const TSlave_DN& slave : List_Slaves_DN) {
        pugi::xml_node node = root.append_child("Nodo_DNET");
        append_bytes(node, slave, true);
        append_bytes(node, slave, false);
    }
    return doc;
}

WriteResult DNetOffsets::save(const std::filesystem::path& offset_file) const {
    return save_xml_file(document(), offset_file);
}

}  // namespace vireon
