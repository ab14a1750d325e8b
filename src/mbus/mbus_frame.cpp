#include "mbus/mbus_frame.h"

#include <cstring>

#include "mbus/mbus_tables.h"

namespace vireon {

bool accept_telegram(std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    if (n <= 21) return false;
    if (frame[0] != 0x68 || frame[3] != 0x68 || frame[1] != frame[2] || frame[n - 1] != 0x16)
        return false;
    // The byte sum, eight bytes at a time: the bytes of a word are added into
    // four 16-bit lanes (at most 64 words, so no lane overflows), which are
    // folded into the sum.
    constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFULL;
    std::uint64_t sum = 0;
    std::size_t i = 4;
    while (i + 8 <= n - 2) {
        std::uint64_t lanes = 0;
        for (int words = 0; words < 64 && i + 8 <= n - 2; ++words, i += 8) {
            std::uint64_t word;
            std::memcpy(&word, frame.data() + i, sizeof word);
            lanes += (word & kLow) + ((word >> 8) & kLow);
        }
        sum +=
            (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; i <= n - 3; ++i) sum += frame[i];
    return static_cast<std::uint8_t>(sum) == frame[n - 2];
}

std::string manufacturer_letters(std::uint16_t field) {
    char letters[3];
    for (int i = 0; i < 3; ++i) {
        const int c = ((field >> (10 - 5 * i)) & 0x1F) + 64;
        letters[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c) : '?';
    }
    return std::string(letters, 3);
}

std::string secondary_address_text(std::uint32_t identification) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    char text[8];
    int n = 0;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const int digit = (identification >> shift) & 0x0F;
        if (digit != 0 || n != 0 || shift < 8) text[n++] = kDigits[digit];
    }
    return std::string(text, static_cast<std::size_t>(n));
}

namespace {

// Fills the header fields of `slave` (whose texts are empty) from a frame of
// at least kFrameHeaderSize bytes.
void fill_header(std::span<const std::uint8_t> frame, TSlave_MBus& slave) {
    slave.Primary_Addresss = frame[5];
    const std::uint32_t id =
        static_cast<std::uint32_t>(frame[7]) | static_cast<std::uint32_t>(frame[8]) << 8 |
        static_cast<std::uint32_t>(frame[9]) << 16 | static_cast<std::uint32_t>(frame[10]) << 24;
    slave.Secondary_Addresss = secondary_address_text(id);
    slave.Manufacture = frame[11] | frame[12] << 8;
    slave.Version = frame[13];
    slave.Medium = frame[14];
    slave.Status = frame[16];
    slave.descManufacture = manufacturer_letters(static_cast<std::uint16_t>(slave.Manufacture));
    const std::string_view medium = medium_name(slave.Medium);
    slave.descmedium.append(medium.data(), medium.size());
}

}  // namespace

std::optional<TSlave_MBus> decode_header(std::span<const std::uint8_t> frame) {
    if (frame.size() < kFrameHeaderSize) return std::nullopt;
    std::optional<TSlave_MBus> slave(std::in_place);
    fill_header(frame, *slave);
    return slave;
}

std::span<const std::uint8_t> record_area(std::span<const std::uint8_t> frame) {
    if (frame.size() < kFrameHeaderSize + 2) return {};
    return frame.subspan(kFrameHeaderSize, frame.size() - 2 - kFrameHeaderSize);
}

std::optional<DecodedFrame> decode_frame(std::span<const std::uint8_t> frame,
                                         const DecodeOptions& options) {
    std::optional<DecodedFrame> decoded;
    if (frame.size() < kFrameHeaderSize) return decoded;
    DecodedFrame& d = decoded.emplace();
    d.accepted = accept_telegram(frame);
    fill_header(frame, d.slave);
    d.records = decode_records(record_area(frame), d.slave.List_Var, options);
    return decoded;
}

}  // namespace vireon
