#include "update/ip_address.h"

#include "core/numbers.h"

namespace vireon {
namespace {

// A decimal byte: one or more digits, value 0..255.
std::optional<std::uint8_t> decimal_byte(std::string_view s) {
    if (s.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

bool Valid_IP(std::string_view text, std::array<std::string, 4>& parts) {
    const std::string_view t = trim(text);
    std::array<std::string, 4> found;
    std::size_t start = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dot = t.find('.', start);
        if (dot == std::string_view::npos) return false;
        found[i] = std::string(trim(t.substr(start, dot - start)));
        start = dot + 1;
    }
    found[3] = std::string(trim(t.substr(start)));
    for (const std::string& p : found) {
        if (!decimal_byte(p)) return false;
    }
    parts = std::move(found);
    return true;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
    std::uint32_t address = 0;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? text.find('.', start) : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view part = text.substr(start, dot - start);
        if (part.size() > 3) return std::nullopt;
        const auto byte = decimal_byte(part);
        if (!byte) return std::nullopt;
        address = (address << 8) | *byte;
        start = dot + 1;
    }
    return address;
}

std::string format_ipv4(std::uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
           std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

}  // namespace vireon
