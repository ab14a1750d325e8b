#pragma once
// The warnings of a configuration: what may be meant that way but usually is
// a mistake. Two rows filling the same bytes (bit rows: the same bits), a row
// twice, the same key twice, bytes sent that no row fills, the SDO client
// polling the gateway's own node ID, Transport Protocol and Fast Packet both
// ticked, a PROFINET name of station the controller cannot use, a TCP port 0.
// They never stop a compile; `vireon-cli check` prints them and "Update
// Device" asks about them first.

#include <filesystem>
#include <string_view>
#include <vector>

#include "compiler/memory_map.h"
#include "core/message.h"
#include "editors/config_check.h"

namespace vireon {

// The warnings of the folder, file by file in step order; every finding has
// Severity::Warning and names its file, the rows and the bytes.
std::vector<FileFinding> configuration_warnings(int variant, const std::filesystem::path& dir);

// The map of the folder and its warnings, every file read once for both.
struct MapAndWarnings {
    MemoryMap map;
    std::vector<FileFinding> warnings;
};
MapAndWarnings memory_map_and_warnings(int variant, const std::filesystem::path& dir);
// The same over a map already built from the folder, and over its tables
// already loaded too (compiler/folder_tables.h).
std::vector<FileFinding> configuration_warnings(int variant, const std::filesystem::path& dir,
                                                const MemoryMap& map);
std::vector<FileFinding> configuration_warnings(int variant, const std::filesystem::path& dir,
                                                const MemoryMap& map, const FolderTables& tables);

// A PROFINET name of station by the naming rule of the PROFINET standard:
// labels of lower-case letters, digits and "-" (not at a label's ends), each
// 1..63 characters, separated by "."; at most 240 characters in all; not of
// the form "port-xyz" or "port-xyz-abcde" and not an IP address.
bool profinet_station_name_valid(std::string_view name);

// The row of a range as message pieces in the current language.
Message& append_range_name(Message& m, const MemoryRange& range);

}  // namespace vireon
