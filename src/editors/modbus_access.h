#pragma once
// The Modbus master access tables: which slaves the gateway polls ("Modbus
// Read") and which it writes ("Modbus Write"), and where each block lives in
// the exchange memory. The RTU master (variants 1, 1001) stores them in
// ModbusM_SetAccess.xml, the TCP master (variants 3, 1003) in
// ModbusTCPM_SetAccess.xml, where every row also names the slave's IP address
// and port. Edited by TFSetAccess and TFModbus_TCP_Master_Set_Access; read by
// the image compiler.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/message.h"
#include "editors/table.h"

namespace vireon {

enum class ModbusLink { Rtu, Tcp };

namespace modbus {
constexpr int Rows = 512;
constexpr int MemoryBytes = 1439;  // exchange memory per direction
constexpr int LastPosition = MemoryBytes - 1;
constexpr std::string_view RtuRoot = "EtherNetIP_to_Modbus";
constexpr std::string_view TcpRoot = "PROFINET_Master_to_Modbus_TCP_Master";
constexpr std::string_view RtuVersion = "1.305";
constexpr std::string_view TcpVersion = "1.104";
constexpr std::string_view ReadSection = "Modbus_Read";
constexpr std::string_view WriteSection = "Modbus_Write";
constexpr std::string_view RtuFile = "ModbusM_SetAccess.xml";
constexpr std::string_view TcpFile = "ModbusTCPM_SetAccess.xml";
}  // namespace modbus

// The Modbus link of a variant: RTU for 1 and 1001, TCP for 3 and 1003,
// none for the others.
std::optional<ModbusLink> modbus_link(int variant);

// The attribute whose blank cell ends a table: the slave ID (RTU) or the
// slave's IP address (TCP).
std::string_view modbus_key_attribute(ModbusLink link);

// Whether a row takes part: its "Enable" text, trimmed and upper-cased, is
// "Y". The check and the compiler both decide by this.
bool modbus_row_enabled(std::string_view enable);

// A bit type packs its points into bits: "COIL STATUS" and, in read rows,
// "INPUT STATUS" (trimmed and upper-cased).
bool modbus_bit_type(std::string_view type, bool write);

// Bytes of the exchange memory a row's block occupies from its Position: two
// per register point; bit points packed from `start_bit` of the first byte.
int modbus_bytes_occupied(bool bits, int points, int start_bit);

// The function code a row's type names, as the gateway's record holds it:
// 1..4 for reads, 5/15 (coils) and 6/16 (registers) for writes. The RTU
// reading trims the type and takes every unknown read type as 4 and every
// unknown write type as a register write; the TCP reading only upper-cases
// it and leaves the code 0 for an unknown type. `multiple` is "Use FC
// 15/16".
int modbus_function_code(ModbusLink link, bool write, std::string_view type, std::int32_t npoint,
                         bool multiple);

// The columns of one table: "N", "Enable", (TCP: "Slave IP Address",
// "Port"), "Slave ID", "Type", ... "Mnemonic".
TableSchema modbus_schema(ModbusLink link, bool write);

// An IPv4 address in dotted form: exactly four parts, each a number 0..255
// by the integer rule.
bool Check_IP_Address(std::string_view text);

// Both tables of one showing of the window.
struct ModbusAccessTable {
    ModbusLink link;
    TableSchema read_schema;
    TableSchema write_schema;
    Grid read;
    Grid write;

    explicit ModbusAccessTable(ModbusLink link);

    // Back to the state of a window just shown, without a file.
    void reset();
    // Reset, then the rows of the file (when it exists).
    TableLoad load(const std::filesystem::path& path);
    // The check run by OK: the read table, then the write table; the first
    // fault of the first enabled row that has one, as "Error row " + row +
    // the rule's text (+ a number); none when both tables are valid.
    std::optional<Message> check() const;
    // The check of one grid alone (the read grid, or the write grid).
    std::optional<Message> check_grid(bool write_grid) const;
    pugi::xml_document document() const;
    WriteResult save(const std::filesystem::path& path) const;
};

}  // namespace vireon
