#pragma once
// The frame records of the J1939 and NMEA 2000 products: one 32-byte record
// per receive or transmit parameter group, 512 of each, telling the gateway
// the CAN identifier, the timers, the flags and where the frame's bytes lie
// in the exchange memory.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "compiler/byte_image.h"
#include "core/grid.h"
#include "editors/frame_tables.h"

namespace vireon {

constexpr std::size_t kFrameRecordCount = 512;
constexpr std::size_t kFrameRecordBytes = 32;
constexpr std::size_t kFrameTableBytes = kFrameRecordCount * kFrameRecordBytes;  // 16384

// A field that the record of a table does not use keeps this value.
constexpr std::uint32_t kFrameUnused = 0xFFFFFFFF;

struct FrameRecord {
    std::uint32_t identifier = kFrameUnused;
    std::uint32_t send_timer = kFrameUnused;
    std::uint32_t time_out = kFrameUnused;
    std::uint16_t position = 0;
    std::uint16_t start_byte = 0;
    std::uint16_t byte_count = 0;
    std::uint32_t request_time = kFrameUnused;
    std::uint16_t multi_packet = 0;
    std::uint8_t flags = 0;
};

namespace frame_flag {
constexpr std::uint8_t transmit = 0x01;
constexpr std::uint8_t transport = 0x02;  // NMEA 2000: multi-packet message
constexpr std::uint8_t fast_packet = 0x04;
constexpr std::uint8_t on_timer = 0x10;
constexpr std::uint8_t on_data_change = 0x20;
constexpr std::uint8_t on_request = 0x40;
constexpr std::uint8_t request = 0x80;  // J1939 receive: ask for the group cyclically
}  // namespace frame_flag

struct FrameTables {
    std::array<FrameRecord, kFrameRecordCount> receive{};
    std::array<FrameRecord, kFrameRecordCount> transmit{};
    std::uint32_t receive_count = 0;
    std::uint32_t transmit_count = 0;
    std::uint32_t receive_bytes = 0;  // exchange-memory bytes of all receive frames
    std::uint32_t transmit_bytes = 0;
};

// What the frame step takes from the parameter step.
struct FrameOptions {
    bool peer_to_peer = false;   // receive identifiers without the source address
    std::uint32_t time_out = 0;  // default frame time-out in ms
};

void Init_Frame_Tables(FrameTables& tables);

// Fills the records of one table from rows 1 .. extent of `table`, with
// consecutive exchange-memory positions from 0, and sets its count and byte
// total. The table holds at most 62 rows, far below the 512 records.
void fill_frame_records(const FrameTable& table, const FrameOptions& options, FrameTables& tables);

// Reads the variant's two files (receive first) as their windows load them;
// a missing file leaves its table empty. Returns an error text when a file
// cannot be read whole.
std::optional<std::string> Read_J1939_Frames(const std::filesystem::path& receive_file,
                                             const std::filesystem::path& transmit_file,
                                             const FrameOptions& options, FrameTables& tables);
std::optional<std::string> Read_NMEA_Frames(const std::filesystem::path& receive_file,
                                            const std::filesystem::path& transmit_file,
                                            const FrameOptions& options, FrameTables& tables);

// Writes the 512 receive records, then the 512 transmit records, at
// `position`; returns the position after them (position + 32768).
std::size_t Write_Frame_Tables(const FrameTables& tables, ByteImage& image, std::size_t position);

}  // namespace vireon
