#pragma once
// Values of M-Bus data fields: integers, reals, BCD, the date and time
// types G, F, J and I, and their texts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vireon {

// Two's-complement integer of 1 to 8 bytes, least significant byte first.
std::int64_t mbus_signed(std::span<const std::uint8_t> bytes);
// IEEE 754 single precision, least significant byte first; 4 bytes.
float mbus_real(std::span<const std::uint8_t> bytes);
// BCD, least significant byte first: the sum of every nibble times ten to
// the power of its position; a most significant nibble 0xF is left out and
// negates the value. At most 9 bytes.
double mbus_bcd(std::span<const std::uint8_t> bytes);
// Whether BCD bytes hold a number: every digit decimal, except that the most
// significant nibble may be 0xF (the minus sign) when `sign_nibble` allows it.
// Variable-length BCD takes its sign from the LVAR and has no sign nibble. A
// meter marks a value it does not have with other nibbles (all 0xF, for one),
// which is no number.
bool mbus_bcd_valid(std::span<const std::uint8_t> bytes, bool sign_nibble = true);
inline constexpr std::string_view kInvalidBcdText = "Invalid BCD";

// value x 10^exponent; negative exponents divide so that decimal results
// such as 12345 x 10^-3 come out as the nearest double to 12.345.
double mbus_scale(double value, int exponent);

// General floating-point text: at most 15 significant digits, fixed notation
// unless the exponent is below -4 or above 14, `separator` for the decimal
// point.
void append_number(std::string& out, double value, std::string_view separator);
// The same text for value = mbus_scale(m, exponent) with a whole m, written
// from the digits of m where that gives the same text.
void append_scaled(std::string& out, std::int64_t m, int exponent, double value,
                   std::string_view separator);

// Date and time texts; each takes exactly the bytes of its type. A meter
// marks a date and time it does not know (types F and I) with the invalid bit,
// bit 7 of the minute byte, and a date (type G) with all bits set; such a
// value reads as the invalid texts below instead of a made-up time.
inline constexpr std::string_view kInvalidDateText = "Invalid date";
inline constexpr std::string_view kInvalidDateTimeText = "Invalid date and time";
void append_date_g(std::string& out, std::uint8_t b0, std::uint8_t b1);     // "dd/mm/yy"
void append_type_g(std::string& out, std::span<const std::uint8_t> bytes);  // 2 bytes
void append_type_f(std::string& out, std::span<const std::uint8_t> bytes);  // 4 bytes
void append_type_j(std::string& out, std::span<const std::uint8_t> bytes);  // 3 bytes
void append_type_i(std::string& out, std::span<const std::uint8_t> bytes);  // 6 bytes

// "$" followed by two upper-case hexadecimal digits.
void append_dollar_hex(std::string& out, std::uint8_t byte);
void append_hex(std::string& out, std::span<const std::uint8_t> bytes);
// A telegram byte as a character, taken as Latin-1 and written as UTF-8.
void append_latin1(std::string& out, std::uint8_t byte);

}  // namespace vireon
