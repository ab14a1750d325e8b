#pragma once
// The CANopen tables of the CANopen product: the SDO server objects of the
// gateway's own dictionary (SDO_Server_CANopen.xml), the objects of other
// nodes it reads and writes as SDO client (SDO_Client_CANopen.xml) and its
// receive and transmit PDOs (PDO_CANopen.xml), each tied to bytes of the
// exchange memory. Every file has two sections, one tab each in its window.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

enum class CanopenFile { SdoServer, SdoClient, Pdo };

namespace canopen {
constexpr int SdoMemoryBytes = 1439;
constexpr int PdoMemoryBytes = 6000;
constexpr std::string_view VersionText = "1.000";
}  // namespace canopen

// One section of a CANopen file: its element, the rows the editor holds and
// the attribute that ends the table when blank.
struct CanopenSection {
    std::string_view element;
    int rows;
    std::string_view key;
};

// The file name, root element and two sections of each file.
std::string_view canopen_file_name(CanopenFile f);
std::string_view canopen_root(CanopenFile f);
const std::array<CanopenSection, 2>& canopen_sections(CanopenFile f);

// A table ends at its first row whose trimmed key attribute is blank or
// missing; the check and the compiler both stop there.
bool canopen_key_blank(const char* key_or_null);

TableSchema canopen_schema(CanopenFile f, int section);

// The OK check of one section's grid (section 0 or 1): the first fault.
std::optional<Message> check_canopen_section(CanopenFile f, int section, const Grid& grid);

// The two tables of one window's showing.
struct CanopenTables {
    CanopenFile file;
    std::array<TableSchema, 2> schema;
    std::array<Grid, 2> grid;

    explicit CanopenTables(CanopenFile f);
    void reset();
    // Reset, then both sections of the file; every attribute is required and
    // a row lacking one ends the load there.
    TableLoad load(const std::filesystem::path& path);
    // The first table, then the second.
    std::optional<Message> check() const;
    pugi::xml_document document() const;
    WriteResult save(const std::filesystem::path& path) const;
};

}  // namespace vireon
