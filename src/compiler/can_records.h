#pragma once
// The CAN frame records of the CAN product's image: 1024 records of 32
// bytes, the enabled receive frames first, then the enabled send frames.

#include <array>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "compiler/byte_image.h"

namespace vireon {

constexpr std::size_t kCanRecordCount = 1024;
constexpr std::size_t kCanRecordBytes = 32;
constexpr std::size_t kCanTableBytes = kCanRecordCount * kCanRecordBytes;  // 32768

namespace can_flag {
constexpr std::uint8_t send = 0x01;
constexpr std::uint8_t on_change = 0x02;
constexpr std::uint8_t on_timer = 0x04;
constexpr std::uint8_t on_command = 0x08;
}  // namespace can_flag

struct CanRecord {
    std::uint32_t cob_id = 0;  // bit 31: 29-bit identifier
    std::uint32_t time = 0;    // send frames: cycle time
    std::uint32_t time_out = 0;
    std::uint8_t flags = 0;
    std::uint8_t dim = 0;
    std::array<std::uint16_t, 8> bytes{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                       0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

struct CanFrames {
    std::array<CanRecord, kCanRecordCount> records{};
    std::uint32_t count = 0;  // block offset 112
};

void Init_CAN_Frames(CanFrames& table);

// Fills the records from the receive and the send document (null: the file
// does not exist). The rows are those the editors check: down to the first
// blank CobID, enabled ones only. A file with more rows than its table of 512
// is refused with an error text; nothing is dropped.
std::optional<std::string> Read_CAN_Frames(const pugi::xml_document* receive,
                                           const pugi::xml_document* send, CanFrames& table);

// Writes all 1024 records at `position`; returns position + 32768.
std::size_t Write_CAN_Frames(const CanFrames& table, ByteImage& image, std::size_t position);

}  // namespace vireon
