#pragma once
// The wired long frame (RSP_UD): its acceptance, its fixed data header and
// its record area.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "mbus/mbus_decoder.h"
#include "mbus/mbus_types.h"

namespace vireon {

// Bytes 0..18: start, L, L, start, C, A, CI, identification number (4),
// manufacturer (2), version, medium, access number, status, signature (2).
inline constexpr std::size_t kFrameHeaderSize = 19;

// 0x68 L L 0x68 ... CS 0x16 with a matching checksum, more than 21 bytes.
bool accept_telegram(std::span<const std::uint8_t> frame);

// The fixed data header; nullopt when the frame is too short to hold one.
std::optional<TSlave_MBus> decode_header(std::span<const std::uint8_t> frame);

// Bytes 19 .. length-3 (empty when the frame has none).
std::span<const std::uint8_t> record_area(std::span<const std::uint8_t> frame);

// Three letters from the 16-bit manufacturer field (bits 14..10, 9..5, 4..0,
// each plus 64); "?" for a letter outside A..Z.
std::string manufacturer_letters(std::uint16_t field);

// The identification number in upper-case hexadecimal, at least two digits.
std::string secondary_address_text(std::uint32_t identification);

// A whole frame: acceptance, header and records.
struct DecodedFrame {
    bool accepted = false;
    TSlave_MBus slave;  // records in slave.List_Var
    RecordsResult records;
};
std::optional<DecodedFrame> decode_frame(std::span<const std::uint8_t> frame,
                                         const DecodeOptions& options = {});

}  // namespace vireon
