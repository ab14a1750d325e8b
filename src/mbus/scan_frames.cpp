#include "mbus/scan_frames.h"

#include <algorithm>

namespace vireon {
namespace {

constexpr std::uint32_t kBaseTimeout = 400;
constexpr std::uint32_t kLineMargin = 50;

Bytes long_frame(std::span<const std::uint8_t> body) {
    const auto length = static_cast<std::uint8_t>(body.size());
    Bytes frame;
    frame.reserve(body.size() + 6);
    for (std::uint8_t b : {std::uint8_t(0x68), length, length, std::uint8_t(0x68)})
        frame.push_back(b);
    for (std::uint8_t b : body) frame.push_back(b);
    frame.push_back(frame_checksum(body));
    frame.push_back(0x16);
    return frame;
}

// A speed of zero would divide by zero; the slowest M-Bus speed stands in.
std::uint32_t usable_speed(std::uint32_t baud_rate) {
    return std::max<std::uint32_t>(baud_rate, 300);
}

}  // namespace

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

bool is_text(std::span<const std::uint8_t> bytes, std::string_view text) {
    return std::equal(bytes.begin(), bytes.end(), text.begin(), text.end(),
                      [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

Bytes set_line_command(std::uint32_t baud_rate, LineParity parity) {
    Bytes out = text_bytes(kSetLinePrefix);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(baud_rate >> shift));
    out.push_back(',');
    std::uint8_t code = 0;
    if (parity == LineParity::Odd) code = 1;
    if (parity == LineParity::Even) code = 2;
    out.push_back(code);
    return out;
}

std::uint8_t frame_checksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

Bytes snd_nke_frame(std::uint8_t address) {
    return req_ud2_frame(0x40, address);
}

Bytes req_ud2_frame(std::uint8_t c_field, std::uint8_t address) {
    const std::uint8_t body[] = {c_field, address};
    return {0x10, c_field, address, frame_checksum(body), 0x16};
}

Bytes application_reset_frame(std::uint8_t c_field, std::uint8_t address) {
    const std::uint8_t body[] = {c_field, address, 0x50};
    return long_frame(body);
}

Bytes select_frame(std::uint8_t c_field, const std::array<int, 8>& digits) {
    auto nibble = [&](int i) { return std::uint8_t(digits[i] < 0 ? 0x0F : digits[i] & 0x0F); };
    auto byte = [&](int high) { return std::uint8_t(nibble(high) << 4 | nibble(high + 1)); };
    // The identification number goes least significant byte first.
    const std::uint8_t body[] = {c_field, kSelectedAddress, 0x52, byte(6), byte(4),
                                 byte(2), byte(0),          0xFF, 0xFF,    0xFF,
                                 0xFF};
    return long_frame(body);
}

std::uint32_t analyzer_timeout(std::uint32_t add) {
    return 1000 + add;
}

std::uint32_t ack_timeout(std::uint32_t baud_rate, std::uint32_t add) {
    return 330000 / usable_speed(baud_rate) + kBaseTimeout + kLineMargin + add;
}

std::uint32_t telegram_timeout(std::uint32_t baud_rate, std::uint32_t add) {
    return 3245000 / usable_speed(baud_rate) + kBaseTimeout + kLineMargin + add;
}

}  // namespace vireon
