#pragma once
// The tables of a configuration folder that the exchange-memory map and the
// warnings both read: loaded once (rows as the editor windows load them) and
// given to both, so that a folder's map and warnings cost one load.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/variants.h"
#include "editors/can_frames.h"
#include "editors/canopen_access.h"
#include "editors/frame_tables.h"
#include "editors/knx_access.h"
#include "editors/modbus_access.h"

namespace vireon {

struct FolderTables {
    int variant = 0;
    KnxSizes sizes;
    // Null: the product has no such table, or its file cannot be read (its
    // name is then in `unreadable`). A missing file is an empty table.
    std::unique_ptr<KnxAccessTable> knx;
    std::unique_ptr<ModbusAccessTable> modbus;
    std::array<std::unique_ptr<CanFrameTable>, 2> can;      // received, sent
    std::array<std::unique_ptr<CanopenTables>, 3> canopen;  // SDO server, SDO client, PDO
    std::array<std::unique_ptr<FrameTable>, 2> frames;      // J1939 / NMEA received, sent
    std::vector<std::string> unreadable;                    // in the order above
};

FolderTables load_folder_tables(int variant, const std::filesystem::path& dir);

}  // namespace vireon
