#include "mbus/wmbus_telegram.h"

#include <algorithm>
#include <array>

#include "mbus/mbus_frame.h"

namespace vireon {
namespace {

constexpr std::uint8_t kIdle = 0x2F;

// Bytes 2..9: manufacturer, identification number, version, device type.
WirelessIdentity link_identity(std::span<const std::uint8_t> f) {
    WirelessIdentity id;
    id.manufacturer = static_cast<std::uint16_t>(f[2] | f[3] << 8);
    id.address = static_cast<std::uint32_t>(f[4]) | static_cast<std::uint32_t>(f[5]) << 8 |
                 static_cast<std::uint32_t>(f[6]) << 16 | static_cast<std::uint32_t>(f[7]) << 24;
    id.version = f[8];
    id.device_type = f[9];
    id.manufacturer_code = manufacturer_letters(id.manufacturer);
    return id;
}

// The long transport header after the CI: identification number 11..14,
// manufacturer 15..16, version 17, device type 18.
std::optional<WirelessIdentity> long_header_identity(std::span<const std::uint8_t> f) {
    if (f.size() < 19) return std::nullopt;
    WirelessIdentity id;
    id.address = static_cast<std::uint32_t>(f[11]) | static_cast<std::uint32_t>(f[12]) << 8 |
                 static_cast<std::uint32_t>(f[13]) << 16 | static_cast<std::uint32_t>(f[14]) << 24;
    id.manufacturer = static_cast<std::uint16_t>(f[15] | f[16] << 8);
    id.version = f[17];
    id.device_type = f[18];
    id.manufacturer_code = manufacturer_letters(id.manufacturer);
    return id;
}

bool plain_start(std::span<const std::uint8_t> f, std::size_t pos) {
    return pos + 1 < f.size() && f[pos] == kIdle && f[pos + 1] == kIdle;
}

// A transport layer with a configuration field: readable in mode 0, or in
// mode 5 once its payload is plain. The records must start inside the frame.
std::optional<std::size_t> tpl_start(std::span<const std::uint8_t> f, std::size_t mode_pos,
                                     std::size_t start) {
    if (mode_pos >= f.size() || start > f.size()) return std::nullopt;
    const int mode = f[mode_pos] & 0x0F;
    if (mode == 0 || (mode == 5 && plain_start(f, start))) return start;
    return std::nullopt;
}

std::optional<std::size_t> plain_at(std::span<const std::uint8_t> f, std::size_t start) {
    return plain_start(f, start) ? std::optional<std::size_t>(start) : std::nullopt;
}

std::optional<std::size_t> always_at(std::span<const std::uint8_t> f, std::size_t start) {
    return start <= f.size() ? std::optional<std::size_t>(start) : std::nullopt;
}

// Where the records of a readable layout start; nullopt for every other one.
std::optional<std::size_t> readable_start(std::span<const std::uint8_t> f) {
    switch (f[10]) {
        case 0x7A:
            return tpl_start(f, 14, 15);
        case 0x72:
            return plain_at(f, 23);
        case 0x8C:
            if (f.size() <= 13) return std::nullopt;
            switch (f[13]) {
                case 0x78:
                    return always_at(f, 14);
                case 0x7A:
                    return tpl_start(f, 17, 18);
                case 0x72:
                    return tpl_start(f, 25, 26);
                case 0x90:
                    if (f.size() <= 14) return std::nullopt;
                    return plain_at(f, std::size_t{f[14]} + 21);
            }
            return std::nullopt;
        case 0x8D:
            if (f.size() <= 19) return std::nullopt;
            switch (f[19]) {
                case 0x78:
                    return always_at(f, 20);
                case 0x7A:
                    return tpl_start(f, 23, 24);
                case 0x72:
                    return tpl_start(f, 31, 32);
            }
            return std::nullopt;
    }
    return std::nullopt;
}

// CI 0x8C, then a short transport header (CI 0x7A at 13) whose configuration
// field asks for mode 5: CBC under the meter's key with the IV of manufacturer,
// identification number, version, device type and eight access numbers.
void decrypt_mode5(std::span<std::uint8_t> f, const AesKey& key, ProcessedTelegram& out) {
    if (f.size() < 20 || f[10] != 0x8C || f[13] != 0x7A) return;
    if ((f[17] & 0x05) != 0x05 || (f[18] == kIdle && f[19] == kIdle)) return;
    const std::size_t length = 16 * std::size_t{static_cast<std::uint8_t>(f[16] >> 4)};
    if (length == 0 || 18 + length > f.size()) return;
    AesBlock iv;
    std::copy(f.begin() + 2, f.begin() + 10, iv.begin());
    std::fill(iv.begin() + 8, iv.end(), f[14]);
    if (aes128_cbc_decrypt(key, iv, f.subspan(18, length))) out.decrypted = true;
}

// Length of the message authentication code by authentication type;
// -1 for a type without a known length.
int mac_length(int authentication_type) {
    switch (authentication_type) {
        case 0:
            return 0;
        case 3:
            return 2;
        case 4:
            return 4;
        case 5:
            return 8;
        case 6:
            return 12;
        case 7:
            return 16;
        case 8:
            return 12;
    }
    return -1;
}

// CI 0x8C, then the authentication and fragmentation layer (CI 0x90) and a
// short transport header in mode 7: the key for this telegram is derived with
// AES-CMAC from the message counter and identification number, the payload is
// CBC with a zero IV. A plaintext that does not start 2F 2F means a wrong key:
// the telegram is dropped.
void decrypt_mode7(std::span<std::uint8_t> f, const AesKey& key, ProcessedTelegram& out) {
    if (f.size() < 17 || f[10] != 0x8C || f[13] != 0x90) return;
    const unsigned control = f[15] | f[16] << 8;
    std::size_t p = 17;
    int authentication_type = 0;
    std::array<std::uint8_t, 4> counter{};
    if (control & (1u << 13)) {
        if (p >= f.size()) return;
        authentication_type = f[p] & 0x0F;
        p += 1;
    }
    if (control & (1u << 9)) p += 2;
    if (control & (1u << 11)) {
        if (p + 4 > f.size()) return;
        std::copy(f.begin() + static_cast<std::ptrdiff_t>(p),
                  f.begin() + static_cast<std::ptrdiff_t>(p + 4), counter.begin());
        p += 4;
    }
    if (control & (1u << 10)) {
        const int length = mac_length(authentication_type);
        if (length < 0) return;
        p += static_cast<std::size_t>(length);
    }
    if (control & (1u << 12)) p += 2;
    // CI, access number, status, configuration field (2).
    if (p + 5 > f.size() || f[p] != 0x7A) return;
    const std::uint8_t config_low = f[p + 3];
    const std::uint8_t config_high = f[p + 4];
    if ((config_high & 0x1F) != 7) return;
    const std::size_t payload = p + 4 + ((config_high & 0x20) ? 6 : 2);
    const std::size_t length = 16 * std::size_t{static_cast<std::uint8_t>(config_low >> 4)};
    if (length == 0 || payload + length > f.size()) return;
    if (f[payload] == kIdle && f[payload + 1] == kIdle) return;  // already plain

    std::array<std::uint8_t, 16> input{};
    input[0] = 0x00;
    std::copy(counter.begin(), counter.end(), input.begin() + 1);
    std::copy(f.begin() + 4, f.begin() + 8, input.begin() + 5);
    std::fill(input.begin() + 9, input.end(), 0x07);
    AesKey derived = aes_cmac(key, input);

    std::array<std::uint8_t, 240> plain;  // at most 15 blocks
    std::span<std::uint8_t> text(plain.data(), length);
    std::copy(f.begin() + static_cast<std::ptrdiff_t>(payload),
              f.begin() + static_cast<std::ptrdiff_t>(payload + length), text.begin());
    const bool ok = aes128_cbc_decrypt(derived, AesBlock{}, text);
    derived.fill(0);
    if (ok && text[0] == kIdle && text[1] == kIdle) {
        std::copy(text.begin(), text.end(), f.begin() + static_cast<std::ptrdiff_t>(payload));
        out.decrypted = true;
    } else {
        out.dropped = true;
    }
}

}  // namespace

std::optional<RadioTelegram> split_datagram(std::span<const std::uint8_t> datagram,
                                            RadioModule module) {
    if (datagram.empty()) return std::nullopt;
    const std::size_t l_field = datagram[0];
    const std::size_t trailing = module == RadioModule::rmTelit ? 2 : 1;
    const std::size_t expected = module == RadioModule::rmTelit ? l_field + 3 : l_field + 1;
    if (datagram.size() != expected || datagram.size() < kWirelessHeaderSize + trailing)
        return std::nullopt;
    RadioTelegram t;
    t.frame = datagram.first(datagram.size() - trailing);
    t.rssi = rssi_dbm(datagram.back(), module);
    return t;
}

int rssi_dbm(std::uint8_t raw, RadioModule module) {
    // Radiocrafts documents its appended RSSI byte as an unsigned count of
    // half decibels below 0 dBm: P = -RSSI / 2 dBm.
    if (module == RadioModule::rmRadioCrafts) return -(int(raw) / 2);
    const int value = static_cast<std::int8_t>(raw);
    return -value - 2;
}

std::optional<ProcessedTelegram> identify_frame(std::span<const std::uint8_t> frame) {
    if (frame.size() < kWirelessHeaderSize) return std::nullopt;
    ProcessedTelegram out;
    out.c = frame[1];
    out.lla = link_identity(frame);
    const std::uint8_t ci = frame[10];
    std::optional<WirelessIdentity> ala;
    if (ci != 0x7A && ci != 0x8C && ci != 0x8D) ala = long_header_identity(frame);
    out.ala = ala ? *ala : out.lla;
    return out;
}

ProcessedTelegram process_frame(std::span<const std::uint8_t> frame, const AesKey* key,
                                const DecodeOptions& options) {
    auto identified = identify_frame(frame);
    if (!identified) return {};
    ProcessedTelegram out = std::move(*identified);

    std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    if (key != nullptr) {
        decrypt_mode5(bytes, *key, out);
        decrypt_mode7(bytes, *key, out);
        if (out.dropped) return out;
    }
    const auto start = readable_start(bytes);
    if (!start) return out;
    out.encrypted = false;
    DecodeOptions wireless = options;
    wireless.wireless = true;
    out.end =
        decode_records(std::span<const std::uint8_t>(bytes).subspan(*start), out.records, wireless);
    return out;
}

}  // namespace vireon
