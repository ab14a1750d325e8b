#include "compiler/canopen_tables.h"

#include <cstring>

#include "core/echo.h"
#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/canopen_access.h"

namespace vireon {
namespace {

struct ReadError {
    std::string text;
};

// The row being compiled, for conversions and messages.
struct RowReader {
    pugi::xml_node row;
    std::string_view file;
    std::string_view section;
    int index;  // 1-based

    std::uint32_t number(const char* attribute) const {
        const pugi::xml_attribute a = row.attribute(attribute);
        const auto v = a ? parse_int(a.value()) : std::nullopt;
        if (!v) {
            throw ReadError{std::string(file) + ", " + std::string(section) + " row " +
                            std::to_string(index) + ": \"" + attribute + "\" " +
                            (a ? "is not a number (\"" + echo_outside(a.value()) + "\")"
                               : std::string("is missing")) +
                            "."};
        }
        return std::uint32_t(*v);
    }
    bool on_change() const { return std::strcmp(row.attribute("On_Change").value(), "Y") == 0; }
};

constexpr const char* kAddress[8] = {"Address_B1", "Address_B2", "Address_B3", "Address_B4",
                                     "Address_B5", "Address_B6", "Address_B7", "Address_B8"};

void put16(std::uint8_t* r, std::size_t offset, std::uint32_t v) {
    r[offset] = std::uint8_t(v);
    r[offset + 1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* r, std::size_t offset, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) r[offset + i] = std::uint8_t(v >> (8 * i));
}

// SDO server (client = false) and SDO client records.
void fill_sdo(std::uint8_t* r, const RowReader& row, bool client, bool write) {
    if (client) r[7] = std::uint8_t(row.number("Device_ID"));
    put16(r, 4, row.number("Index"));
    r[6] = std::uint8_t(row.number("SubIndex"));
    const std::uint32_t n = row.number("NByte");
    if (client) put32(r, 8, row.number("Poll_Time"));
    put16(r, 20, row.number("Address_B1"));
    if (n >= 2) put16(r, 22, row.number("Address_B2"));
    if (n >= 4) {
        put16(r, 24, row.number("Address_B3"));
        put16(r, 26, row.number("Address_B4"));
    }
    r[28] = std::uint8_t(n);
    if (client && write) r[29] = row.on_change() ? 3 : 1;
}

void fill_pdo(std::uint8_t* r, const RowReader& row, bool transmit) {
    put32(r, 0, row.number("COB-ID"));
    const std::uint32_t dim = row.number("Dimension");
    for (std::uint32_t k = 1; k <= 8 && k <= dim; ++k) {
        put16(r, k <= 4 ? 12 + 2 * (k - 1) : 20 + 2 * (k - 5), row.number(kAddress[k - 1]));
    }
    put32(r, 8, row.number(transmit ? "Send_Time" : "TimeOut"));
    r[28] = std::uint8_t(dim);
    if (transmit) r[29] = row.on_change() ? 3 : 1;
}

}  // namespace

const std::array<CanopenTableInfo, 6>& canopen_table_info() {
    static const std::array<CanopenTableInfo, 6> info{{
        {"SDO server read", 512, 0, 172},
        {"SDO server write", 512, 16384, 176},
        {"SDO client read", 256, 32768, 180},
        {"SDO client write", 256, 40960, 184},
        {"receive PDO", 128, 49152, 188},
        {"transmit PDO", 128, 53248, 192},
    }};
    return info;
}

void Init_CANopen_Tables(CanopenTablesImage& t) {
    for (std::size_t i = 0; i < 6; ++i) {
        t.tables[i].assign(canopen_table_info()[i].records * kCanopenRecordBytes, 0);
        t.counts[i] = 0;
    }
}

std::optional<std::string> Read_CANopen_Tables(const pugi::xml_document* server,
                                               const pugi::xml_document* client,
                                               const pugi::xml_document* pdo,
                                               CanopenTablesImage& t) {
    const struct {
        const pugi::xml_document* doc;
        CanopenFile file;
    } files[] = {{server, CanopenFile::SdoServer},
                 {client, CanopenFile::SdoClient},
                 {pdo, CanopenFile::Pdo}};
    try {
        for (std::size_t f = 0; f < 3; ++f) {
            const CanopenFile file = files[f].file;
            for (std::size_t s = 0; s < 2; ++s) {
                const std::size_t table = 2 * f + s;
                t.counts[table] = 0;
                if (!files[f].doc) continue;
                const CanopenSection& section = canopen_sections(file)[s];
                const std::string element(section.element);
                const std::string key(section.key);
                const pugi::xml_node parent = first_node_root(*files[f].doc).child(element.c_str());
                for (pugi::xml_node row : parent.children()) {
                    if (row.type() != pugi::node_element) continue;
                    const pugi::xml_attribute k = row.attribute(key.c_str());
                    if (canopen_key_blank(k ? k.value() : nullptr)) break;
                    const std::uint32_t count = t.counts[table];
                    if (count == std::uint32_t(section.rows)) {
                        return std::string(canopen_file_name(file)) + ": " + element +
                               " has more than " + std::to_string(section.rows) +
                               " rows; the table holds at most " + std::to_string(section.rows) +
                               ". Delete the rows after row " + std::to_string(section.rows) +
                               " and try again.";
                    }
                    const RowReader reader{row, canopen_file_name(file), section.element,
                                           int(count) + 1};
                    std::uint8_t* r = t.tables[table].data() + count * kCanopenRecordBytes;
                    std::memset(r, 0, kCanopenRecordBytes);
                    if (file == CanopenFile::Pdo) {
                        fill_pdo(r, reader, s == 1);
                    } else {
                        fill_sdo(r, reader, file == CanopenFile::SdoClient, s == 1);
                    }
                    t.counts[table] = count + 1;
                }
            }
        }
    } catch (const ReadError& e) {
        return e.text;
    }
    return std::nullopt;
}

std::size_t Write_CANopen_Tables(const CanopenTablesImage& t, ByteImage& image,
                                 std::size_t position) {
    for (std::size_t i = 0; i < 6; ++i) {
        image.put_bytes(position + canopen_table_info()[i].image_offset, t.tables[i]);
    }
    return position + kCanopenTablesBytes;
}

}  // namespace vireon
