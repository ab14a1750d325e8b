#include "editors/modbus_access.h"

#include <array>

#include "core/numbers.h"
#include "core/xml_io.h"

namespace vireon {
namespace {

constexpr int kMaxTime = 100000000;

// Text-table indices of one table's messages.
struct RuleTexts {
    int error_row;
    int ip_address;  // TCP only
    int port;        // TCP only
    int slave_id;
    int type;
    int address;
    int npoint;  // followed by the maximum
    int poll_time;
    int max_error;
    int position;  // followed by the last position
    int bit;
    int last_byte;
};

constexpr RuleTexts kRtuRead{261, -1, -1, 262, 263, 264, 265, 266, 267, 268, 269, 270};
constexpr RuleTexts kRtuWrite{261, -1, -1, 271, 272, 273, 274, 275, 276, 277, 278, 279};
constexpr RuleTexts kTcpRead{314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325};
constexpr RuleTexts kTcpWrite{314, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336};

// Header texts per attribute of one table, in column order ("N" first).
struct Header {
    int text;
    const char* attribute;
};

// The type as the link's reader sees it.
std::string reader_type(ModbusLink link, std::string_view type) {
    return to_upper_ascii(link == ModbusLink::Rtu ? trim(type) : type);
}

// Whether the link's reader knows the type: only then does the record get
// the function code the user chose.
bool known_type(ModbusLink link, bool write, std::string_view type) {
    const std::string t = reader_type(link, type);
    if (t == "COIL STATUS" || t == "HOLDING REGISTER") return true;
    return !write && (t == "INPUT STATUS" || t == "INPUT REGISTER");
}

std::optional<Message> check_table(ModbusLink link, bool write, const TableSchema& schema,
                                   const Grid& grid) {
    const bool tcp = link == ModbusLink::Tcp;
    const RuleTexts& t = tcp ? (write ? kTcpWrite : kTcpRead) : (write ? kRtuWrite : kRtuRead);
    const int c_enable = schema.column_of("Enable");
    const int c_ip = schema.column_of("IP_Address");
    const int c_port = schema.column_of("Port");
    const int c_slave = schema.column_of("Slave_ID");
    const int c_type = schema.column_of("Type");
    const int c_address = schema.column_of("Address");
    const int c_npoint = schema.column_of("NPoint");
    const int c_poll = schema.column_of("PollTime");
    const int c_max_error = schema.column_of("MaxError");
    const int c_position = schema.column_of("Position");
    const int c_bit = schema.column_of("Bit");

    const int extent = table_extent(schema, grid);
    for (int r = 1; r <= extent; ++r) {
        auto cell = [&](int c) -> const std::string& { return grid.cell(r, c); };
        if (!modbus_row_enabled(cell(c_enable))) continue;
        auto fail = [&](int text) { return row_message(t.error_row, r, text); };
        // An empty cell is reported as required, not as out of range.
        auto fail_at = [&](int c, int text, const std::string& limit = {}) {
            return cell_failure(schema, c, cell(c), t.error_row, r, text, limit);
        };

        if (tcp) {
            if (!Check_IP_Address(cell(c_ip))) return fail_at(c_ip, t.ip_address);
            if (!cell_in_range(cell(c_port), 0, 65535)) return fail_at(c_port, t.port);
        }
        if (!cell_in_range(cell(c_slave), 1, 247)) return fail_at(c_slave, t.slave_id);
        // The message names the valid types; a type the gateway's record has
        // no function code for is refused with it.
        if (!known_type(link, write, cell(c_type))) return fail_at(c_type, t.type);
        if (!cell_in_range(cell(c_address), 0, 65535)) return fail_at(c_address, t.address);
        const bool bits = modbus_bit_type(cell(c_type), write);
        const int max_points = bits ? (write ? 1968 : 2000) : (write ? 123 : 125);
        if (!cell_in_range(cell(c_npoint), 1, max_points)) {
            return fail_at(c_npoint, t.npoint, std::to_string(max_points));
        }
        if (!cell_in_range(cell(c_poll), write ? 0 : 1, kMaxTime))
            return fail_at(c_poll, t.poll_time);
        if (!cell_in_range(cell(c_max_error), 0, kMaxTime))
            return fail_at(c_max_error, t.max_error);
        if (!cell_in_range(cell(c_position), 0, modbus::LastPosition)) {
            return fail_at(c_position, t.position, std::to_string(modbus::LastPosition));
        }
        // A start bit outside 0..7 would move the block into the next bytes.
        if (bits && !cell_in_range(cell(c_bit), 0, 7)) return fail_at(c_bit, t.bit);
        const int position = *parse_int(cell(c_position));
        const int points = *parse_int(cell(c_npoint));
        const int last =
            position + modbus_bytes_occupied(bits, points, bits ? *parse_int(cell(c_bit)) : 0) - 1;
        if (last > modbus::LastPosition) return fail(t.last_byte);
    }
    return std::nullopt;
}

}  // namespace

int modbus_bytes_occupied(bool bits, int points, int start_bit) {
    return bits ? (points + start_bit + 7) / 8 : 2 * points;
}

std::optional<ModbusLink> modbus_link(int variant) {
    if (variant == 1 || variant == 1001) return ModbusLink::Rtu;
    if (variant == 3 || variant == 1003) return ModbusLink::Tcp;
    return std::nullopt;
}

std::string_view modbus_key_attribute(ModbusLink link) {
    return link == ModbusLink::Tcp ? "IP_Address" : "Slave_ID";
}

bool modbus_row_enabled(std::string_view enable) {
    return to_upper_ascii(trim(enable)) == "Y";
}

bool modbus_bit_type(std::string_view type, bool write) {
    const std::string t = to_upper_ascii(trim(type));
    return t == "COIL STATUS" || (!write && t == "INPUT STATUS");
}

int modbus_function_code(ModbusLink link, bool write, std::string_view type, std::int32_t npoint,
                         bool multiple) {
    const std::string t = reader_type(link, type);
    const bool tcp = link == ModbusLink::Tcp;
    if (!write) {
        if (t == "COIL STATUS") return 1;
        if (t == "INPUT STATUS") return 2;
        if (t == "HOLDING REGISTER") return 3;
        if (t == "INPUT REGISTER") return 4;
        return tcp ? 0 : 4;
    }
    const bool single = npoint == 1 && !multiple;
    if (t == "COIL STATUS") return single ? 5 : 15;
    if (t == "HOLDING REGISTER" || !tcp) return single ? 6 : 16;
    return 0;
}

TableSchema modbus_schema(ModbusLink link, bool write) {
    using K = CellKind;
    const bool tcp = link == ModbusLink::Tcp;
    TableSchema s;
    s.data_rows = modbus::Rows;
    // Header texts: {RTU read, RTU write, TCP read, TCP write}.
    const int h = (tcp ? 2 : 0) + (write ? 1 : 0);
    auto header = [h](std::array<int, 4> texts) { return texts[std::size_t(h)]; };
    s.columns.push_back(table_column(header({238, 249, 289, 301}), "", K::Text, 32));
    ColumnSchema enable = table_column(header({342, 343, 344, 345}), "Enable", K::CheckBox, 44);
    enable.missing_value = "Y";
    enable.reset_value = "Y";
    s.columns.push_back(enable);
    if (tcp) {
        s.columns.push_back(table_column(header({0, 0, 290, 302}), "IP_Address", K::Text, 100));
        s.columns.push_back(table_column(header({0, 0, 291, 303}), "Port", K::Text, 44));
    }
    s.columns.push_back(table_column(header({239, 250, 292, 304}), "Slave_ID", K::Text, 52));
    ColumnSchema type = table_column(header({240, 251, 293, 305}), "Type", K::FixedList, 116);
    type.choices = write ? std::vector<std::string>{"Coil Status", "Holding Register"}
                         : std::vector<std::string>{"Coil Status", "Input Status",
                                                    "Holding Register", "Input Register"};
    s.columns.push_back(type);
    s.columns.push_back(table_column(header({241, 252, 294, 306}), "Address", K::Text, 56));
    s.columns.push_back(table_column(header({242, 253, 295, 307}), "NPoint", K::Text, 50));
    if (write) {
        ColumnSchema fc = table_column(header({0, 985, 0, 1800}), "UseFC1516", K::CheckBox, 74);
        fc.missing_value = "N";
        s.columns.push_back(fc);
    }
    s.columns.push_back(table_column(header({243, 254, 296, 308}), "PollTime", K::Text, 70));
    if (write) {
        s.columns.push_back(table_column(header({0, 255, 0, 309}), "OnChange", K::CheckBox, 62));
        ColumnSchema cmd = table_column(header({0, 969, 0, 970}), "OnCMD", K::CheckBox, 52);
        cmd.missing_value = "N";
        s.columns.push_back(cmd);
    }
    s.columns.push_back(table_column(header({244, 256, 297, 310}), "MaxError", K::Text, 66));
    ColumnSchema position =
        table_column(header({245, 257, 298, 311}), "Position", K::FixedList, 60);
    position.choices = number_choices(modbus::MemoryBytes);
    s.columns.push_back(position);
    ColumnSchema bit = table_column(header({246, 258, 299, 312}), "Bit", K::FixedList, 56);
    bit.choices = number_choices(8);
    s.columns.push_back(bit);
    ColumnSchema swap = table_column(header({247, 259, 858, 859}), "Swap", K::CheckBox, 44);
    swap.missing_value = "N";
    s.columns.push_back(swap);
    s.columns.push_back(table_column(header({248, 260, 300, 313}), "Mnemonic", K::Text,
                                     write ? (tcp ? 96 : 118) : (tcp ? 210 : 300)));
    s.key_column = s.column_of(std::string(modbus_key_attribute(link)));
    return s;
}

bool Check_IP_Address(std::string_view text) {
    if (text.empty()) return false;
    for (int part = 0; part < 4; ++part) {
        std::string_view piece = text;
        if (part < 3) {
            const std::size_t dot = text.find('.');
            // A missing dot leaves this part and the ones after it empty.
            if (dot == std::string_view::npos) return false;
            piece = text.substr(0, dot);
            text.remove_prefix(dot + 1);
        }
        const auto v = parse_int(piece);
        if (!v || *v < 0 || *v > 255) return false;
    }
    return true;
}

ModbusAccessTable::ModbusAccessTable(ModbusLink l)
    : link(l),
      read_schema(modbus_schema(l, false)),
      write_schema(modbus_schema(l, true)),
      read(make_grid(read_schema)),
      write(make_grid(write_schema)) {}

void ModbusAccessTable::reset() {
    reset_rows(read_schema, read);
    reset_rows(write_schema, write);
}

TableLoad ModbusAccessTable::load(const std::filesystem::path& path) {
    reset();
    const TableTarget targets[] = {
        {std::string(modbus::ReadSection), &read_schema, &read},
        {std::string(modbus::WriteSection), &write_schema, &write},
    };
    return load_table_file(path, targets);
}

std::optional<Message> ModbusAccessTable::check() const {
    if (auto m = check_grid(false)) return m;
    return check_grid(true);
}

std::optional<Message> ModbusAccessTable::check_grid(bool write_grid) const {
    return write_grid ? check_table(link, true, write_schema, write)
                      : check_table(link, false, read_schema, read);
}

pugi::xml_document ModbusAccessTable::document() const {
    const bool tcp = link == ModbusLink::Tcp;
    const TableSection sections[] = {
        {std::string(modbus::ReadSection), &read_schema, &read},
        {std::string(modbus::WriteSection), &write_schema, &write},
    };
    return table_document(tcp ? modbus::TcpRoot : modbus::RtuRoot,
                          tcp ? modbus::TcpVersion : modbus::RtuVersion, sections);
}

WriteResult ModbusAccessTable::save(const std::filesystem::path& path) const {
    return save_xml_file(document(), path);
}

}  // namespace vireon
