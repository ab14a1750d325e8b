#pragma once
// Values of M-Bus data fields: integers, reals, BCD, the date and time
// types G, F, J and I, and their texts.

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

namespace vireon {

// Two's-complement integer of 1 to 8 bytes, least significant byte first.
inline std::int64_t mbus_signed(std::span<const std::uint8_t> bytes);
// IEEE 754 single precision, least significant byte first; 4 bytes.
float mbus_real(std::span<const std::uint8_t> bytes);
// BCD, least significant byte first: the sum of every nibble times ten to
// the power of its position; a most significant nibble 0xF is left out and
// negates the value. At most 9 bytes.
inline double mbus_bcd(std::span<const std::uint8_t> bytes);
// Whether BCD bytes hold a number: every digit decimal, except that the most
// significant nibble may be 0xF (the minus sign) when `sign_nibble` allows it.
// Variable-length BCD takes its sign from the LVAR and has no sign nibble. A
// meter marks a value it does not have with other nibbles (all 0xF, for one),
// which is no number.
inline bool mbus_bcd_valid(std::span<const std::uint8_t> bytes, bool sign_nibble = true);
inline constexpr std::string_view kInvalidBcdText = "Invalid BCD";

// value x 10^exponent; negative exponents divide so that decimal results
// such as 12345 x 10^-3 come out as the nearest double to 12.345.
inline double mbus_scale(double value, int exponent);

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

// The hot value functions are defined here, so that the record decoder
// inlines them.
namespace detail {
// Powers of ten that a double holds exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
double power_of_ten_beyond_exact(int exponent);
inline double power_of_ten(int exponent) {
    if (exponent < static_cast<int>(std::size(kExactPowers))) return kExactPowers[exponent];
    return power_of_ten_beyond_exact(exponent);
}
}  // namespace detail

inline std::int64_t mbus_signed(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    const std::size_t n = bytes.size() < 8 ? bytes.size() : 8;
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < n; ++i) u |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    if (n < 8 && (bytes[n - 1] & 0x80)) u |= ~std::uint64_t{0} << (8 * n);  // sign extension
    return static_cast<std::int64_t>(u);
}

inline double mbus_bcd(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    const std::size_t n = bytes.size() < 9 ? bytes.size() : 9;
    const bool negative = (bytes[n - 1] >> 4) == 0x0F;
    // Most significant byte first; nibbles above 9 count with their value.
    std::uint64_t sum = negative ? (bytes[n - 1] & 0x0F) : 0;
    for (std::size_t i = negative ? n - 1 : n; i-- > 0;)
        sum = sum * 100 + (bytes[i] >> 4) * 10 + (bytes[i] & 0x0F);
    const double value = static_cast<double>(sum);
    return negative ? -value : value;
}

inline bool mbus_bcd_valid(std::span<const std::uint8_t> bytes, bool sign_nibble) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = bytes[i] >> 4;
        const int low = bytes[i] & 0x0F;
        if (low > 9) return false;
        if (high > 9 && !(sign_nibble && i + 1 == bytes.size() && high == 0x0F)) return false;
    }
    return true;
}

inline double mbus_scale(double value, int exponent) {
    if (exponent >= 0) return value * detail::power_of_ten(exponent);
    return value / detail::power_of_ten(-exponent);
}

}  // namespace vireon
