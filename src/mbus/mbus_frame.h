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

// The smallest long frame: 0x68 L L 0x68 C A CI CS 0x16.
inline constexpr std::size_t kShortestLongFrame = 9;

// An application error a meter reports (CI 0x70, or 0x6E/0x6F with a short
// or long header): the first byte after the header, and its text.
struct ApplicationError {
    int code = -1;  // -1 when the telegram carries no code
    std::string_view text;
};
// Text of an application error code of EN 13757-3; "Reserved" for the others.
std::string_view application_error_text(int code);

// Bytes of the transport header after the CI of a wired frame: 12 for the
// fixed data header (0x72 and every CI not listed), 4 for a short header
// (0x6E, 0x74, 0x7A), none for the CIs without one (0x70, 0x71, 0x78).
std::size_t header_size(std::uint8_t ci);

// A long frame the decoder reads whole: more than 21 bytes accepted as
// `accept_telegram` does; a shorter one (at least kShortestLongFrame bytes)
// when its start, lengths, stop byte and checksum agree and it holds the
// fixed data header its CI announces. A meter answers with such frames when
// it has no records to give or reports an application error.
bool accept_long_frame(std::span<const std::uint8_t> frame);

// A whole frame: acceptance, header and records. Frames shorter than the
// fixed data header (a short or no transport header, an application error)
// are decoded as far as they go: the header fields they do not carry stay
// empty.
struct DecodedFrame {
    bool accepted = false;  // start, lengths, stop and checksum agree
    std::uint8_t ci = 0;
    TSlave_MBus slave;  // records in slave.List_Var
    RecordsResult records;
    std::optional<ApplicationError> application_error;
};
// nullopt for fewer than kShortestLongFrame bytes, or fewer than
// kFrameHeaderSize when the CI announces the fixed data header.
std::optional<DecodedFrame> decode_frame(std::span<const std::uint8_t> frame,
                                         const DecodeOptions& options = {});

}  // namespace vireon
