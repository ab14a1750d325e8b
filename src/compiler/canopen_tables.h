#pragma once
// The CANopen tables of the CANopen product's image: six fixed-size tables of
// 32-byte records (SDO server read and write, SDO client read and write,
// receive and transmit PDOs) filled from the rows of the three CANopen files.

#include <array>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "compiler/byte_image.h"

namespace vireon {

constexpr std::size_t kCanopenRecordBytes = 32;
constexpr std::size_t kCanopenTablesBytes = 57344;

// The six tables in image order.
struct CanopenTableInfo {
    const char* name;          // for messages
    std::size_t records;       // records in the image
    std::size_t image_offset;  // from the start of the section
    std::size_t count_offset;  // block offset of the row count
};
const std::array<CanopenTableInfo, 6>& canopen_table_info();

struct CanopenTablesImage {
    // The records of each table, 32 bytes each, in image layout.
    std::array<std::vector<std::uint8_t>, 6> tables;
    std::array<std::uint32_t, 6> counts{};
};

void Init_CANopen_Tables(CanopenTablesImage& t);

// Reads the SDO server, SDO client and PDO documents (null: the file does not
// exist). The rows of a section are those its window checks: down to the first
// blank key. A section with more rows than its window holds, and an attribute
// that is missing or no number, stop the compile with the returned error text.
std::optional<std::string> Read_CANopen_Tables(const pugi::xml_document* server,
                                               const pugi::xml_document* client,
                                               const pugi::xml_document* pdo,
                                               CanopenTablesImage& t);

// Writes the six tables whole at `position`; returns position + 57344.
std::size_t Write_CANopen_Tables(const CanopenTablesImage& t, ByteImage& image,
                                 std::size_t position);

}  // namespace vireon
