#pragma once
// Bytes from a hexadecimal text such as "04 13 39 30 00 00".

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vireon::test {

inline std::vector<std::uint8_t> hex_bytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    int high = -1;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c == ' ')
            continue;
        else
            throw std::invalid_argument("not hexadecimal");
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of digits");
    return out;
}

// A long frame around `records`: A field 1, CI 0x72, identification
// 12345678, manufacturer "KAM", version 1, medium 7, status 0, with its
// checksum.
inline std::vector<std::uint8_t> long_frame(std::string_view records) {
    const auto header = hex_bytes("08 01 72 78 56 34 12 2D 2C 01 07 55 00 00 00");
    const auto data = hex_bytes(records);
    const auto length = static_cast<std::uint8_t>(header.size() + data.size());
    std::vector<std::uint8_t> frame{0x68, length, length, 0x68};
    std::uint8_t sum = 0;
    for (const auto* part : {&header, &data}) {
        for (std::uint8_t b : *part) {
            frame.push_back(b);
            sum = static_cast<std::uint8_t>(sum + b);
        }
    }
    frame.push_back(sum);
    frame.push_back(0x16);
    return frame;
}

}  // namespace vireon::test
