#include "compiler/modbus_records.h"

#include <cstring>

#include "core/numbers.h"
#include "core/xml_io.h"

namespace vireon {
namespace {

constexpr std::uint16_t kDefaultPort = 502;

struct ReadError {
    std::string text;
};

// The attributes a record is made of.
enum Field {
    Enable,
    IP_Address,
    Port,
    Slave_ID,
    Type,
    Address,
    NPoint,
    UseFC1516,
    PollTime,
    OnChange,
    OnCMD,
    MaxError,
    Position,
    Bit,
    Swap,
    FieldCount
};
constexpr std::array<const char*, FieldCount> kFieldNames{
    "Enable",   "IP_Address", "Port",  "Slave_ID", "Type",     "Address", "NPoint", "UseFC1516",
    "PollTime", "OnChange",   "OnCMD", "MaxError", "Position", "Bit",     "Swap"};

// One row's attribute values, found in one walk over its attributes
// (null: the attribute is missing).
struct RowFields {
    std::array<const char*, FieldCount> values{};

    explicit RowFields(pugi::xml_node node) {
        for (pugi::xml_attribute a : node.attributes()) {
            const char* name = a.name();
            for (std::size_t f = 0; f < FieldCount; ++f) {
                if (name[0] == kFieldNames[f][0] && std::strcmp(name, kFieldNames[f]) == 0) {
                    if (!values[f]) values[f] = a.value();
                    break;
                }
            }
        }
    }
    bool has(Field f) const { return values[f] != nullptr; }
    const char* operator[](Field f) const { return values[f] ? values[f] : ""; }
};

// Reads the rows of one table element into the records.
class TableReader {
  public:
    TableReader(ModbusLink link, bool write, ModbusRecords& table)
        : link_(link), write_(write), table_(table) {}

    void read(pugi::xml_node section) {
        const Field key = link_ == ModbusLink::Tcp ? IP_Address : Slave_ID;
        int row = 0;
        for (pugi::xml_node node = section.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            const RowFields fields(node);
            if (trim(fields[key]).empty()) break;
            if (++row > modbus::Rows) {
                throw ReadError{std::string(section.name()) + " holds more than " +
                                std::to_string(modbus::Rows) + " rows; the table has room for " +
                                std::to_string(modbus::Rows) +
                                ". Delete the rows beyond it and try again."};
            }
            // A row without "Enable" counts as enabled, as the editor loads it.
            if (fields.has(Enable) && !modbus_row_enabled(fields[Enable])) continue;
            if (table_.count == kModbusRecordCount) {
                throw ReadError{"more than " + std::to_string(kModbusRecordCount) +
                                " enabled rows; the device holds at most " +
                                std::to_string(kModbusRecordCount) + "."};
            }
            table_.records[table_.count] = record(fields, row, section.name());
            ++table_.count;
        }
    }

  private:
    ModbusRecord record(const RowFields& node, int row, const char* section) const {
        const bool tcp = link_ == ModbusLink::Tcp;
        auto number = [&](Field f) -> std::int32_t {
            const char* text = node[f];
            if (const auto v = parse_int(text)) return *v;
            throw ReadError{std::string(section) + " row " + std::to_string(row) + ": " +
                            kFieldNames[f] + " \"" + text + "\" is not a number."};
        };
        auto flag = [&](Field f) {
            const std::string_view text = node[f];
            return to_upper_ascii(tcp ? text : trim(text)) == "Y";
        };

        ModbusRecord r;
        if (tcp) {
            r.ip = ip_number(node[IP_Address], row, section);
            r.port = std::uint16_t(int_or(node[Port], kDefaultPort));
        }
        r.slave_id = std::uint8_t(number(Slave_ID));
        r.address = std::uint16_t(number(Address));
        const std::int32_t npoint = number(NPoint);
        r.npoint = std::uint16_t(npoint);
        r.poll_time = std::uint32_t(number(PollTime));
        r.max_error =
            tcp ? std::uint32_t(int_or(node[MaxError], 0)) : std::uint32_t(number(MaxError));
        r.position = std::uint16_t(number(Position));
        r.function = std::uint8_t(
            modbus_function_code(link_, write_, node[Type], npoint, write_ && flag(UseFC1516)));
        const bool bit_code =
            r.function == 1 || r.function == 2 || r.function == 5 || r.function == 15;
        if (bit_code) {
            r.bit = std::uint16_t(number(Bit));
        } else if (tcp) {
            // Register rows leave the start bit empty; it means bit 0.
            r.bit = std::uint16_t(int_or(node[Bit], 0));
        }
        r.data_bytes = bit_code ? std::uint8_t((npoint + 7) / 8)
                                : std::uint8_t(2 * (std::uint32_t(npoint) % 256));
        if (write_ && flag(OnChange)) r.flags |= modbus_flag::on_change;
        if (write_ && flag(OnCMD)) r.flags |= modbus_flag::on_command;
        if (std::string_view(node[Swap]) == "Y") r.flags |= modbus_flag::swap;
        return r;
    }

    // The dotted address as one number, first octet most significant.
    static std::uint32_t ip_number(std::string_view text, int row, const char* section) {
        std::uint32_t ip = 0;
        const std::string_view whole = text;
        for (int part = 0; part < 4; ++part) {
            std::string_view piece = text;
            if (part < 3) {
                const std::size_t dot = text.find('.');
                piece = dot == std::string_view::npos ? std::string_view() : text.substr(0, dot);
                text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
            }
            const auto v = parse_int(trim(piece));
            if (!v) {
                throw ReadError{std::string(section) + " row " + std::to_string(row) +
                                ": IP_Address \"" + std::string(whole) +
                                "\" is not an IP address."};
            }
            ip = ip << 8 | (std::uint32_t(*v) & 0xFF);
        }
        return ip;
    }

    ModbusLink link_;
    bool write_;
    ModbusRecords& table_;
};

}  // namespace

void Init_Modbus_Records(ModbusRecords& table) {
    table.records.fill(ModbusRecord{});
    table.count = 0;
}

std::optional<std::string> Read_Modbus_Access(const pugi::xml_document* doc, ModbusLink link,
                                              ModbusRecords& table) {
    table.count = 0;
    if (!doc) return std::nullopt;
    const pugi::xml_node root = first_node_root(*doc);
    const std::string_view file = link == ModbusLink::Tcp ? modbus::TcpFile : modbus::RtuFile;
    try {
        TableReader(link, false, table).read(root.child(std::string(modbus::ReadSection).c_str()));
        TableReader(link, true, table).read(root.child(std::string(modbus::WriteSection).c_str()));
    } catch (const ReadError& e) {
        return std::string(file) + ": " + e.text;
    }
    return std::nullopt;
}

std::size_t Write_Modbus_Records(const ModbusRecords& table, ByteImage& image,
                                 std::size_t position) {
    for (const ModbusRecord& r : table.records) {
        image.put_u16(position + 0, r.position);
        image.put_u16(position + 2, r.bit);
        image.put_u32(position + 4, r.poll_time);
        image.put_u8(position + 8, r.slave_id);
        image.put_u8(position + 9, r.function);
        image.put_u16(position + 10, r.address);
        image.put_u16(position + 12, r.npoint);
        image.put_u16(position + 14, r.port);
        image.put_u32(position + 16, r.ip);
        image.put_u32(position + 20, 0);
        image.put_u32(position + 24, r.max_error);
        image.put_u16(position + 28, 0);
        image.put_u8(position + 30, r.data_bytes);
        image.put_u8(position + 31, r.flags);
        position += kModbusRecordBytes;
    }
    return position;
}

}  // namespace vireon
