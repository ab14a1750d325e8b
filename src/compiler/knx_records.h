#pragma once
// The KNX access records of the image: 1024 records of 24 bytes, filled in
// the order of the enabled rows of KNX_SetAccess.xml.

#include <array>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "compiler/byte_image.h"

namespace vireon {

struct KnxRecord {
    std::uint32_t poll_time = 0;
    std::uint32_t time_out = 0;
    std::uint8_t priority = 0;
    std::uint8_t length = 0;
    std::uint16_t flags = 0;
    std::uint16_t apci = 0;
    std::uint16_t source = 0;
    std::uint16_t destination = 0;
    std::uint16_t position = 0;
    float factor = 1.0f;
};

constexpr std::size_t kKnxRecordCount = 1024;
constexpr std::size_t kKnxRecordBytes = 24;
constexpr std::size_t kKnxTableBytes = kKnxRecordCount * kKnxRecordBytes;  // 24576

namespace knx_flag {
constexpr std::uint16_t on_change = 0x0001;
constexpr std::uint16_t retest = 0x0002;
constexpr std::uint16_t on_command = 0x0008;
constexpr std::uint16_t extended = 0x0010;
constexpr std::uint16_t group_address = 0x0020;
constexpr std::uint16_t bit_mode = 0x0040;
}  // namespace knx_flag

struct KnxRecords {
    std::array<KnxRecord, kKnxRecordCount> records{};
    std::uint32_t read_count = 0;  // always 0: only written rows are compiled
    std::uint32_t write_count = 0;
};

void Init_KNX_Records(KnxRecords& table);

// Address values of the record: group addresses main/middle/sub (5/3/8) or
// main/sub (5/11), individual addresses area.line.device (4/4/8); parts are
// masked to their widths, a plain number is taken as it is.
std::uint16_t knx_group_address_value(std::string_view text);
std::uint16_t knx_individual_address_value(std::string_view text);

struct KnxReadOptions {
    // Variants 11/1011 with the DMX direction "OUT": no APCI, no on-change
    // or on-command flags.
    bool dmx_out = false;
    char decimal_separator = ',';
};

// Fills the records from the rows under the root's `KNX_in_Write` element (a
// document without one is an empty table). Returns an error text when the
// enabled rows do not fit the 1024 records; nothing is dropped silently.
std::optional<std::string> Read_KNX_Access(const pugi::xml_document* doc, KnxRecords& table,
                                           const KnxReadOptions& options);

// Writes all 1024 records at `position`; returns the position after them.
std::size_t Write_KNX_Records(const KnxRecords& table, ByteImage& image, std::size_t position);

}  // namespace vireon
