#include "update/boot_protocol.h"

#include <array>

namespace vireon::boot {
namespace {

std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

void put_u8(Bytes& b, std::uint8_t v) {
    b.push_back(v);
}
void put_u16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

Bytes encode(const Frame& f) {
    Bytes b;
    b.reserve(kHeaderSize + f.payload.size() + kCrcSize);
    b.push_back('V');
    b.push_back('U');
    put_u8(b, kVersion);
    put_u8(b, f.command);
    put_u16(b, f.sequence);
    put_u8(b, static_cast<std::uint8_t>(f.status));
    put_u8(b, 0);
    put_u16(b, static_cast<std::uint16_t>(f.payload.size()));
    b.insert(b.end(), f.payload.begin(), f.payload.end());
    put_u32(b, crc32(b));
    return b;
}

std::optional<Frame> decode(std::span<const std::uint8_t> d) {
    if (d.size() < kHeaderSize + kCrcSize) return std::nullopt;
    if (d[0] != 'V' || d[1] != 'U' || d[2] != kVersion) return std::nullopt;
    const std::size_t n = std::size_t(d[8]) | std::size_t(d[9]) << 8;
    if (n > kMaxPayload || d.size() != kHeaderSize + n + kCrcSize) return std::nullopt;
    if (crc32(d.first(kHeaderSize + n)) != get_u32(d, kHeaderSize + n)) return std::nullopt;
    Frame f;
    f.command = d[3];
    f.sequence = static_cast<std::uint16_t>(d[4] | d[5] << 8);
    f.status = static_cast<BootStatus>(d[6]);
    f.payload.assign(d.begin() + kHeaderSize, d.begin() + std::ptrdiff_t(kHeaderSize + n));
    return f;
}

Frame request(Command c, std::uint16_t sequence, Bytes payload) {
    return Frame{static_cast<std::uint8_t>(c), sequence, BootStatus::Ok, std::move(payload)};
}

Frame reply_to(const Frame& req, BootStatus status, Bytes payload) {
    return Frame{static_cast<std::uint8_t>(req.command | kReplyBit), req.sequence, status,
                 std::move(payload)};
}

std::optional<std::uint8_t> Reader::u8() {
    if (failed_ || left() < 1) {
        failed_ = true;
        return std::nullopt;
    }
    return bytes_[pos_++];
}

std::optional<std::uint16_t> Reader::u16() {
    if (failed_ || left() < 2) {
        failed_ = true;
        return std::nullopt;
    }
    const auto v = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

std::optional<std::uint32_t> Reader::u32() {
    if (failed_ || left() < 4) {
        failed_ = true;
        return std::nullopt;
    }
    const std::uint32_t v = get_u32(bytes_, pos_);
    pos_ += 4;
    return v;
}

std::span<const std::uint8_t> Reader::rest() {
    if (failed_) return {};
    auto r = bytes_.subspan(pos_);
    pos_ = bytes_.size();
    return r;
}

std::string status_text(BootStatus s) {
    switch (s) {
        case BootStatus::Ok:
            return "ok";
        case BootStatus::BadRequest:
            return "the device did not understand the request";
        case BootStatus::OutOfRange:
            return "the address range is outside the device memory";
        case BootStatus::Locked:
            return "the boot loader is locked";
        case BootStatus::WrongProtection:
            return "the protection word does not match the device";
        case BootStatus::ChecksumMismatch:
            return "the checksum does not match the device memory";
        case BootStatus::Unsupported:
            return "the device does not support this memory or command";
        case BootStatus::WrongMode:
            return "the device is not in the right mode for this request";
    }
    return "unknown status " + std::to_string(static_cast<int>(s));
}

}  // namespace vireon::boot
