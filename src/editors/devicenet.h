#pragma once
// The DeviceNet master product (variant 7): the network list of slaves with
// their byte counts (DNETM_Net.xml) and, for every byte of every slave, its
// position in the gateway's exchange memory (DNETM_DefOff.xml). The offset
// file knows a slave by its position in the network list, so when the list
// gains or loses a row the network window moves the slaves' offsets with
// them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

namespace dnet {
constexpr int Slaves = 64;
// Exchange-memory positions a byte may be placed at: 0 .. Positions - 1.
constexpr int Positions = 1439;
constexpr int MaxBytes = 65535;
constexpr const char* NetFile = "DNETM_Net.xml";
constexpr const char* OffsetFile = "DNETM_DefOff.xml";
constexpr const char* None = "None";
// Grid columns shared by the network list and the offset window's slave grid.
constexpr int ColId = 1, ColIn = 2, ColOut = 3, ColMnemonic = 4;
// Network list only: where the row was when the list was loaded (hidden,
// not stored; empty for a row inserted since).
constexpr int ColOrigin = 5;
// Byte grids.
constexpr int ColOffset = 1, ColByteMnemonic = 2;
}  // namespace dnet

// The network list of the "DeviceNet Network" window.
const TableSchema& dnet_network_schema();
// The read-only slave grid of the "Define Offset" window.
const TableSchema& dnet_slave_schema();
// A byte grid ("Byte IN" or "Byte OUT" tab); its rows are the slave's bytes.
const TableSchema& dnet_byte_schema(bool input);

// The first fault of the list's rows (to the first empty ID): ID 0..63,
// byte counts 0..65535. Works on either grid above.
std::optional<Message> check_dnet_network(const Grid& grid,
                                          const TableSchema& schema = dnet_slave_schema());

struct DNetNetwork {
    DNetNetwork();
    const TableSchema& schema;
    Grid grid;

    int extent() const { return table_extent(schema, grid); }
    // Reset, then the rows of the file; each loaded row remembers its place.
    TableLoad load(const std::filesystem::path& net_file);
    std::optional<Message> check() const { return check_dnet_network(grid, schema); }
    pugi::xml_document document() const;
    // Writes the network list and, when rows moved since the load, the offset
    // file with every slave's offsets at the slave's new place.
    WriteResult save(const std::filesystem::path& net_file,
                     const std::filesystem::path& offset_file) const;
};

// One slave of the offset window.
struct TSlave_DN {
    std::uint8_t ID = 0;
    std::uint16_t ByteIN = 0;
    std::uint16_t ByteOUT = 0;
    std::vector<std::string> SL_ByteIN, SL_ByteOUT;      // "None" or a position
    std::vector<std::string> SL_ByteIN_M, SL_ByteOUT_M;  // mnemonics

    // A slave whose bytes are all "None" with empty mnemonics.
    TSlave_DN(std::uint8_t id, std::uint16_t in, std::uint16_t out);
};

struct DNetOffsets {
    DNetOffsets();

    const TableSchema& slave_schema;
    Grid slaves;  // the slave grid, one row per slave of the network list
    std::vector<TSlave_DN> List_Slaves_DN;

    // What showing the window read: the network list, then the offsets.
    struct Loaded {
        TableLoad network;
        TableLoad offsets;
        // The network list fails its own check: its message (the byte counts
        // of a faulty row count as 0).
        std::optional<Message> network_fault;
    };
    // `Load_Slave_DN` then `Load_Offset_Slave_DN`.
    Loaded load(const std::filesystem::path& net_file, const std::filesystem::path& offset_file);

    // Copies the records' offsets and mnemonics of one direction into a byte
    // grid (one row per byte) and back.
    Grid byte_grid(int slave, bool input) const;
    void store_byte_grid(int slave, bool input, const Grid& grid);

    // The check of OK: the network list first, then `check_offsets`.
    std::optional<Message> Check_Data() const;
    // Every offset is "None" or a position, and no position takes two output
    // bytes. Input bytes may share a position.
    std::optional<Message> check_offsets() const;
    pugi::xml_document document() const;
    WriteResult save(const std::filesystem::path& offset_file) const;
};

}  // namespace vireon
