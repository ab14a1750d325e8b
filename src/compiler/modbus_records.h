#pragma once
// The Modbus access records of the master products' image: 1024 records of
// 32 bytes, the enabled read rows first, then the enabled write rows.

#include <array>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "compiler/byte_image.h"
#include "editors/modbus_access.h"

namespace vireon {

struct ModbusRecord {
    std::uint16_t position = 0;
    std::uint16_t bit = 0;
    std::uint32_t poll_time = 0;
    std::uint8_t slave_id = 0;
    std::uint8_t function = 0;
    std::uint16_t address = 0;
    std::uint16_t npoint = 0;
    std::uint16_t port = 0;  // TCP only
    std::uint32_t ip = 0;    // TCP only, first octet most significant
    std::uint32_t max_error = 0;
    std::uint8_t data_bytes = 0;
    std::uint8_t flags = 0;
};

constexpr std::size_t kModbusRecordCount = 1024;
constexpr std::size_t kModbusRecordBytes = 32;
constexpr std::size_t kModbusTableBytes = kModbusRecordCount * kModbusRecordBytes;  // 32768
// Where the record count goes in the general parameter block.
constexpr std::size_t kModbusCountOffset = 72;

namespace modbus_flag {
constexpr std::uint8_t on_change = 0x01;
constexpr std::uint8_t swap = 0x04;
constexpr std::uint8_t on_command = 0x10;
}  // namespace modbus_flag

struct ModbusRecords {
    std::array<ModbusRecord, kModbusRecordCount> records{};
    std::uint32_t count = 0;
};

void Init_Modbus_Records(ModbusRecords& table);

// Fills the records from the enabled rows of both tables of `doc` (null:
// no file, an empty table). Each table ends at its first row whose key is
// blank, exactly as the editor and its check see it. Returns an error text
// for a value that cannot be read as a number or a table longer than the
// editor's; nothing is dropped silently.
std::optional<std::string> Read_Modbus_Access(const pugi::xml_document* doc, ModbusLink link,
                                              ModbusRecords& table);

// Writes all 1024 records at `position`; returns the position after them.
std::size_t Write_Modbus_Records(const ModbusRecords& table, ByteImage& image,
                                 std::size_t position);

}  // namespace vireon
