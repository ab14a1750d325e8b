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

namespace {

// A frame of any length whose start, lengths, stop byte and checksum agree.
bool well_formed(std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    if (n < kShortestLongFrame || frame[0] != 0x68 || frame[3] != 0x68 || frame[1] != frame[2] ||
        frame[n - 1] != 0x16 || std::size_t{frame[1]} + 6 != n)
        return false;
    unsigned sum = 0;
    for (std::size_t i = 4; i + 2 < n; ++i) sum += frame[i];
    return static_cast<std::uint8_t>(sum) == frame[n - 2];
}

constexpr std::string_view kApplicationErrors[] = {
    "Unspecified error",
    "Unimplemented CI-field",
    "Buffer too long, truncated",
    "Too many records",
    "Premature end of record",
    "More than 10 DIFE's",
    "More than 10 VIFE's",
    "Reserved",
    "Application too busy for handling readout request",
    "Too many readouts",
};

}  // namespace

std::string_view application_error_text(int code) {
    if (code >= 0 && code < static_cast<int>(std::size(kApplicationErrors)))
        return kApplicationErrors[code];
    return "Reserved";
}

std::size_t header_size(std::uint8_t ci) {
    switch (ci) {
        case 0x70:
        case 0x71:
        case 0x78:
            return 0;
        case 0x6E:
        case 0x74:
        case 0x7A:
            return 4;
    }
    return 12;  // 0x72 and every other CI: the fixed data header
}

bool accept_long_frame(std::span<const std::uint8_t> frame) {
    if (frame.size() > 21) return accept_telegram(frame);
    if (!well_formed(frame)) return false;
    return header_size(frame[6]) != 12 || frame.size() >= kFrameHeaderSize + 2;
}

std::optional<DecodedFrame> decode_frame(std::span<const std::uint8_t> frame,
                                         const DecodeOptions& options) {
    std::optional<DecodedFrame> decoded;
    if (frame.size() < kShortestLongFrame) return decoded;
    const std::size_t header = header_size(frame[6]);
    if (header == 12 && frame.size() < kFrameHeaderSize) return decoded;
    DecodedFrame& d = decoded.emplace();
    d.ci = frame[6];
    d.accepted = frame.size() > 21 ? accept_telegram(frame) : well_formed(frame);
    std::span<const std::uint8_t> data;
    if (header == 12) {
        fill_header(frame, d.slave);
        data = record_area(frame);
    } else {
        d.slave.Primary_Addresss = frame[5];
        const std::size_t end = frame.size() - 2;
        const std::size_t start = 7 + header;
        if (header == 4 && start <= end) d.slave.Status = frame[8];
        if (start < end) data = frame.subspan(start, end - start);
    }
    if (d.ci == 0x70 || d.ci == 0x6E || d.ci == 0x6F) {
        ApplicationError error;
        if (!data.empty()) error.code = data[0];
        error.text = application_error_text(error.code < 0 ? 0 : error.code);
        d.application_error = error;
        d.slave.Application_Error = error.code;
        d.slave.Application_Error_Text.assign(error.text.data(), error.text.size());
        return decoded;
    }
    d.records = decode_records(data, d.slave.List_Var, options);
    return decoded;
}

}  // namespace vireon
