#pragma once
// A wireless meter's number and key as the installer sees them, against the
// way M_Bus.xml keeps them. The number printed on a meter is its 32-bit
// identification field written as eight BCD digits, most significant first
// (0x55667788 is meter 55667788); the file keeps that field as a signed
// decimal ("1432778632") and each key byte as a decimal ("15").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/message.h"

namespace vireon {

// The eight digits of the field, most significant first ("55667788"). A
// field that holds other than BCD digits shows them as hexadecimal digits,
// as a scan shows them.
std::string meter_number_text(std::uint32_t field);

// A number typed as printed on the meter: one to eight digits 0..9 (fewer
// than eight are the low digits, "1234" is 00001234), blanks around it
// allowed. Nothing for any other text.
std::optional<std::uint32_t> parse_meter_number(std::string_view typed);
// The message for a typed number that parse_meter_number refuses.
Message meter_number_error();

// The field read from its stored text as the compiler reads it (the integer
// rule of 32-bit signed numbers); nothing when the compiler would read 0 for
// want of a number.
std::optional<std::uint32_t> stored_meter_field(std::string_view stored);
// The stored text of a field: its signed decimal, as the scan export writes.
std::string stored_meter_text(std::uint32_t field);
// What the editor shows for a stored text: the meter number when the text
// is readable, else the text unchanged, so that nothing is hidden.
std::string meter_number_of_stored(std::string_view stored);

// One key byte as typed: one or two hexadecimal digits, with or without
// "0x" ("0F", "0x0F", "f"), blanks around it allowed.
std::optional<std::uint8_t> parse_key_byte(std::string_view typed);
// Two hexadecimal digits ("0F").
std::string key_byte_text(std::uint8_t byte);
// What the editor shows for a stored key byte: two hexadecimal digits when
// the stored text is a number 0..255, else the text unchanged.
std::string key_byte_of_stored(std::string_view stored);

// A whole key pasted at once: 32 hexadecimal digits, first byte first;
// blanks, ":" and "-" between them are allowed, as key sheets print them.
std::optional<std::array<std::uint8_t, 16>> parse_whole_key(std::string_view typed);

}  // namespace vireon
