#pragma once
// The CAN frame tables of the CAN product: which frames the gateway takes
// from the bus (CAN_Rec_Frames.xml, TFReceiveCAN) and which it sends
// (CAN_Send_Frames.xml, TFTransmitCAN), each data byte tied to a position of
// the exchange memory. The image compiler selects its rows with the same
// helpers as the check, so every compiled row is a checked row.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

namespace can {
enum RecColumn : int {
    RN,
    REnable,
    RCobID,
    RType,
    RDim,
    RTimeOut,
    RByte1,  // .. RByte1 + 7
    RMnemonic = RByte1 + 8,
    RCount,
};
enum SendColumn : int {
    SN,
    SEnable,
    SCobID,
    SType,
    SDim,
    SOnChange,
    SOnCMD,
    SOnTimer,
    STime,
    SByte1,  // .. SByte1 + 7
    SMnemonic = SByte1 + 8,
    SCount,
};
constexpr int Rows = 512;
constexpr int MemoryBytes = 1439;
constexpr std::string_view RecRoot = "Receive_Frames";
constexpr std::string_view SendRoot = "Transmit_Frames";
constexpr std::string_view Type11 = "2.0A (11 bits)";
constexpr std::string_view Type29 = "2.0B (29 bits)";
constexpr std::string_view None = "None";
}  // namespace can

// A row takes part (checked and compiled) when its trimmed, upper-cased
// Enable is "Y"; a row without the attribute counts as enabled.
bool can_row_enabled(const char* enable_or_null);
// The frame has a 29-bit identifier: the trimmed type is exactly the 2.0B
// entry. Every other type is checked and compiled as an 11-bit frame.
bool can_type_extended(std::string_view type);
// A send flag cell is set when it holds exactly "Y".
bool can_flag_set(std::string_view cell);
// A table ends at its first row whose trimmed CobID is blank.
bool can_key_blank(const char* cob_id_or_null);

TableSchema can_receive_schema();
TableSchema can_send_schema();

// Hints of the header cells (text-table indices, -1: none), per grid column.
std::vector<int> can_receive_column_hints();
std::vector<int> can_send_column_hints();

// The OK checks: the first fault of the first enabled row that has one.
std::optional<Message> check_can_receive(const Grid& grid);
std::optional<Message> check_can_send(const Grid& grid);

// One table of one showing: schema and cells, load, check and save.
struct CanFrameTable {
    bool send;
    TableSchema schema;
    Grid grid;

    explicit CanFrameTable(bool send);
    void reset();
    // Reset, then the rows of the file when it exists; missing attributes take
    // their substitutes, so the load never stops at a row.
    TableLoad load(const std::filesystem::path& path);
    std::optional<Message> check() const;
    pugi::xml_document document(std::string_view version_text) const;
    WriteResult save(const std::filesystem::path& path, std::string_view version_text) const;
};

}  // namespace vireon
