#include "mbus/meter_number.h"

#include "core/numbers.h"

namespace vireon {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string meter_number_text(std::uint32_t field) {
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, field >>= 4) out[std::size_t(i)] = kHexDigits[field & 0xF];
    return out;
}

std::optional<std::uint32_t> parse_meter_number(std::string_view typed) {
    const std::string_view digits = trim(typed);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t field = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        field = (field << 4) | std::uint32_t(c - '0');
    }
    return field;
}

Message meter_number_error() {
    return Message(1645);
}

std::optional<std::uint32_t> stored_meter_field(std::string_view stored) {
    const auto n = parse_int(stored);
    if (!n) return std::nullopt;
    return std::uint32_t(*n);
}

std::string stored_meter_text(std::uint32_t field) {
    return std::to_string(std::int32_t(field));
}

std::string meter_number_of_stored(std::string_view stored) {
    const auto field = stored_meter_field(stored);
    return field ? meter_number_text(*field) : std::string(stored);
}

std::optional<std::uint8_t> parse_key_byte(std::string_view typed) {
    std::string_view t = trim(typed);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
    if (t.empty() || t.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : t) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
    }
    return std::uint8_t(value);
}

std::string key_byte_text(std::uint8_t byte) {
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

std::string key_byte_of_stored(std::string_view stored) {
    const auto n = parse_int(stored);
    if (!n || *n < 0 || *n > 255) return std::string(stored);
    return key_byte_text(std::uint8_t(*n));
}

std::optional<std::array<std::uint8_t, 16>> parse_whole_key(std::string_view typed) {
    std::string digits;
    for (char c : trim(typed)) {
        if (c == ' ' || c == ':' || c == '-' || c == '\t') continue;
        if (hex_digit(c) < 0) return std::nullopt;
        digits.push_back(c);
    }
    if (digits.size() != 32) return std::nullopt;
    std::array<std::uint8_t, 16> key{};
    for (std::size_t i = 0; i < 16; ++i) {
        key[i] = std::uint8_t(hex_digit(digits[2 * i]) * 16 + hex_digit(digits[2 * i + 1]));
    }
    return key;
}

}  // namespace vireon
