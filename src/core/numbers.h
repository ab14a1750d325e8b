#pragma once
// Reading numbers held as text: the one integer rule of the product and the
// decimal conversion that accepts either decimal separator.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vireon {

// Leading blanks (spaces, not tabs) and a sign are allowed; a "$", "x", "X",
// "0x" or "0X" prefix makes the digits hexadecimal; nothing may follow the
// digits; the value must fit a signed 32-bit integer.
std::optional<std::int32_t> parse_int(std::string_view text);

// The integer rule with a default for text that is no number.
inline std::int32_t int_or(std::string_view text, std::int32_t fallback) {
    return parse_int(text).value_or(fallback);
}

// Blanks and control characters removed from both ends.
std::string_view trim(std::string_view s);
std::string trimmed(std::string_view s);
std::string to_upper_ascii(std::string_view s);

// The value of one hexadecimal digit (either case), -1 for any other character.
constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Converts `text` after replacing the other separator by `separator`
// ("1,5" and "1.5" both give 1.5). On failure `out` becomes 1.0 and the
// result is false. Thousands separators are not accepted.
bool Text_To_Float(std::string_view text, char separator, float& out);

}  // namespace vireon

namespace vireon {

// The integer rule for values wider than 32 bits (M-Bus storage numbers run
// to 0xFFFFFFFF): the same forms, the value must fit a signed 64-bit integer.
std::optional<std::int64_t> parse_int64(std::string_view text);

}  // namespace vireon
