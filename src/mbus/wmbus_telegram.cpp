#include "mbus/wmbus_telegram.h"

#include <openssl/crypto.h>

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

// How much of a transport layer header a CI announces (EN 13757-7).
enum class Header : std::uint8_t { None, Short, Long, Unknown };

// Long headers carry the application layer's own identification; short and
// absent headers (and manufacturer-specific CIs, 0xA0-0xB7) leave the link
// layer's. Every CI with a transport header of EN 13757-7; the baud-rate CIs
// (0xB8-0xBF) carry none.
struct CiHeader {
    std::uint8_t ci;
    Header header;
};
constexpr CiHeader kCiHeaders[] = {
    {0x50, Header::None},  {0x51, Header::None},  {0x52, Header::None},  {0x53, Header::Long},
    {0x54, Header::None},  {0x55, Header::Long},  {0x5A, Header::Short}, {0x5B, Header::Long},
    {0x5C, Header::None},  {0x5F, Header::Long},  {0x60, Header::Long},  {0x61, Header::Short},
    {0x64, Header::Long},  {0x65, Header::Short}, {0x66, Header::None},  {0x67, Header::Short},
    {0x68, Header::Long},  {0x69, Header::None},  {0x6A, Header::Short}, {0x6B, Header::Long},
    {0x6C, Header::Long},  {0x6D, Header::Long},  {0x6E, Header::Short}, {0x6F, Header::Long},
    {0x70, Header::None},  {0x71, Header::None},  {0x72, Header::Long},  {0x73, Header::Long},
    {0x74, Header::Short}, {0x75, Header::Long},  {0x78, Header::None},  {0x79, Header::None},
    {0x7A, Header::Short}, {0x7B, Header::Short}, {0x7C, Header::Long},  {0x7D, Header::Short},
    {0x7E, Header::Long},  {0x7F, Header::Short}, {0x80, Header::Long},  {0x82, Header::Long},
    {0x83, Header::None},  {0x84, Header::Long},  {0x85, Header::Long},  {0x87, Header::Long},
    {0x88, Header::Short}, {0x89, Header::None},  {0x8A, Header::Short}, {0x8B, Header::Long},
    {0x9E, Header::Short}, {0x9F, Header::Long},  {0xC0, Header::Long},  {0xC1, Header::Short},
    {0xC2, Header::Long},  {0xC3, Header::Long},  {0xC4, Header::Short}, {0xC5, Header::Long},
};

Header header_of(std::uint8_t ci) {
    for (const CiHeader& row : kCiHeaders)
        if (row.ci == ci) return row.header;
    return Header::Unknown;
}

std::uint32_t le32(std::span<const std::uint8_t> f, std::size_t p) {
    return static_cast<std::uint32_t>(f[p]) | static_cast<std::uint32_t>(f[p + 1]) << 8 |
           static_cast<std::uint32_t>(f[p + 2]) << 16 | static_cast<std::uint32_t>(f[p + 3]) << 24;
}

// The layers in front of the application data: an optional extended link
// layer, an optional authentication and fragmentation layer, then the
// transport layer whose CI is at `tpl` (0 when the frame ends first).
struct Layers {
    std::size_t tpl = 0;
    bool ell_encrypted = false;  // the extended link layer encrypts what follows
    bool afl = false;
    bool afl_unreadable = false;  // CI 0x90 whose layer cannot be walked: refused
    bool fragment = false;        // one piece of a fragmented message
    unsigned control = 0;         // fragmentation control field
    std::size_t mcl = 0;          // positions of the message control, counter, MAC and
    std::size_t counter = 0;      // length fields (0 when absent)
    std::size_t mac = 0;
    std::size_t mac_length = 0;
    std::size_t length = 0;
};

// Length of the message authentication code by authentication type;
// -1 for a type without a known length.
int mac_size(int authentication_type) {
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

// Walks the authentication and fragmentation layer at `p`; false when it does
// not fit the frame.
bool read_afl(std::span<const std::uint8_t> f, std::size_t p, Layers& l) {
    if (p + 4 > f.size()) return false;
    const std::size_t end = p + 2 + f[p + 1];
    if (end > f.size()) return false;
    l.afl = true;
    l.control = f[p + 2] | f[p + 3] << 8;
    l.fragment = (l.control & (1u << 14)) != 0;
    std::size_t q = p + 4;
    int authentication_type = 0;
    if (l.control & (1u << 13)) {
        l.mcl = q;
        if (q >= end) return false;
        authentication_type = f[q] & 0x0F;
        q += 1;
    }
    if (l.control & (1u << 9)) q += 2;
    if (l.control & (1u << 11)) {
        l.counter = q;
        q += 4;
    }
    if (l.control & (1u << 10)) {
        const int length = mac_size(authentication_type);
        if (length < 0) return false;  // the layer cannot be walked
        l.mac = q;
        l.mac_length = static_cast<std::size_t>(length);
        q += l.mac_length;
    }
    if (l.control & (1u << 12)) {
        l.length = q;
        q += 2;
    }
    if (q > end) return false;
    l.tpl = end;
    return true;
}

Layers read_layers(std::span<const std::uint8_t> f) {
    Layers l;
    std::size_t p = 10;
    switch (f[p]) {
        case 0x8C:  // CI, communication control, access number
            p += 3;
            break;
        case 0x8D:  // ... session number (its top three bits: encryption), payload CRC
            if (p + 9 > f.size()) return l;
            l.ell_encrypted = (f[p + 6] >> 5) != 0;
            p += 9;
            break;
        case 0x8E:  // ... manufacturer and address of the other party
            p += 11;
            break;
        case 0x8F:  // ... both of the above
            if (p + 17 > f.size()) return l;
            l.ell_encrypted = (f[p + 14] >> 5) != 0;
            p += 17;
            break;
    }
    if (p >= f.size()) return l;
    if (f[p] == 0x90) {
        // A layer that cannot be walked (a reserved authentication type, a MAC
        // longer than the layer, no transport layer after it) hides what it
        // protects: such a telegram is refused, never taken as unreadable data.
        Layers with_afl = l;
        if (!read_afl(f, p, with_afl) || with_afl.tpl >= f.size()) {
            l.afl = true;
            l.afl_unreadable = true;
            return l;
        }
        return with_afl;
    }
    l.tpl = p;
    return l;
}

// The application layer's identification of a long header at `tpl`.
std::optional<WirelessIdentity> long_header_identity(std::span<const std::uint8_t> f,
                                                     std::size_t tpl) {
    if (tpl == 0 || header_of(f[tpl]) != Header::Long || tpl + 9 > f.size()) return std::nullopt;
    WirelessIdentity id;
    id.address = le32(f, tpl + 1);
    id.manufacturer = static_cast<std::uint16_t>(f[tpl + 5] | f[tpl + 6] << 8);
    id.version = f[tpl + 7];
    id.device_type = f[tpl + 8];
    id.manufacturer_code = manufacturer_letters(id.manufacturer);
    return id;
}

bool plain_start(std::span<const std::uint8_t> f, std::size_t pos) {
    return pos + 1 < f.size() && f[pos] == kIdle && f[pos + 1] == kIdle;
}

// Mode 5: CBC under the meter's key; the IV is the manufacturer,
// identification number, version and device type of the header that carries
// the access number (the long header's own, else the link layer's), then
// eight access numbers. Only a plaintext that starts 2F 2F replaces the data.
bool decrypt_mode5(std::span<std::uint8_t> f, const AesKey& key, std::size_t tpl,
                   std::size_t payload, std::size_t blocks) {
    const std::size_t length = 16 * blocks;
    if (length == 0 || payload + length > f.size()) return false;
    AesBlock iv;
    if (f[tpl] == 0x72) {
        iv[0] = f[tpl + 5];
        iv[1] = f[tpl + 6];
        std::copy(f.begin() + static_cast<std::ptrdiff_t>(tpl + 1),
                  f.begin() + static_cast<std::ptrdiff_t>(tpl + 5), iv.begin() + 2);
        iv[6] = f[tpl + 7];
        iv[7] = f[tpl + 8];
        std::fill(iv.begin() + 8, iv.end(), f[tpl + 9]);
    } else {
        std::copy(f.begin() + 2, f.begin() + 10, iv.begin());
        std::fill(iv.begin() + 8, iv.end(), f[tpl + 1]);
    }
    std::array<std::uint8_t, 240> plain;  // at most 15 blocks
    std::span<std::uint8_t> text(plain.data(), length);
    std::copy(f.begin() + static_cast<std::ptrdiff_t>(payload),
              f.begin() + static_cast<std::ptrdiff_t>(payload + length), text.begin());
    if (!aes128_cbc_decrypt(key, iv, text) || text[0] != kIdle || text[1] != kIdle) return false;
    std::copy(text.begin(), text.end(), f.begin() + static_cast<std::ptrdiff_t>(payload));
    return true;
}

// A key of this telegram, derived from the meter's key: AES-CMAC of the
// constant (0x00 encryption, 0x01 authentication), the message counter, the
// identification number (at `id`) and seven bytes 0x07.
AesKey derive_key(const AesKey& key, std::uint8_t constant, std::span<const std::uint8_t> f,
                  const Layers& l, std::size_t id) {
    std::array<std::uint8_t, 16> input{};
    input[0] = constant;
    if (l.counter != 0)
        std::copy(f.begin() + static_cast<std::ptrdiff_t>(l.counter),
                  f.begin() + static_cast<std::ptrdiff_t>(l.counter + 4), input.begin() + 1);
    std::copy(f.begin() + static_cast<std::ptrdiff_t>(id),
              f.begin() + static_cast<std::ptrdiff_t>(id + 4), input.begin() + 5);
    std::fill(input.begin() + 9, input.end(), 0x07);
    return aes_cmac(key, input);
}

// The MAC of the authentication layer: AES-CMAC under the derived MAC key of
// the message control, the message counter, the message length (each when
// present) and everything from the transport layer's CI to the end, cut to
// the length its authentication type gives. A telegram without a MAC, or with
// one that is not an AES-CMAC, cannot be authenticated.
bool mac_verifies(std::span<const std::uint8_t> f, const AesKey& key, const Layers& l,
                  std::size_t id) {
    if (l.mcl == 0 || l.mac == 0 || l.mac_length < 2) return false;
    const int type = f[l.mcl] & 0x0F;
    if (type < 3 || type > 7) return false;  // 8 is a GMAC
    std::array<std::uint8_t, 7 + 256> message;
    std::size_t n = 0;
    message[n++] = f[l.mcl];
    if (l.counter != 0)
        for (std::size_t i = 0; i < 4; ++i) message[n++] = f[l.counter + i];
    if (l.length != 0)
        for (std::size_t i = 0; i < 2; ++i) message[n++] = f[l.length + i];
    const std::size_t rest = f.size() - l.tpl;
    if (rest > 256) return false;
    std::copy(f.begin() + static_cast<std::ptrdiff_t>(l.tpl), f.end(), message.begin() + n);
    n += rest;
    AesKey mac_key = derive_key(key, 0x01, f, l, id);
    const AesBlock tag = aes_cmac(mac_key, std::span<const std::uint8_t>(message.data(), n));
    mac_key.fill(0);
    return CRYPTO_memcmp(tag.data(), f.data() + l.mac, l.mac_length) == 0;
}

// The identification number that enters the derived keys: the meter's own,
// which is the long transport header's where there is one (a meter behind a
// radio adapter), else the link layer's. Radio adapters are seen deriving
// from either, so a long header offers both, the meter's own first; the MAC
// decides which one this telegram was made with.
std::optional<std::size_t> verified_id_position(std::span<const std::uint8_t> f, const AesKey& key,
                                                const Layers& l) {
    constexpr std::size_t kLinkId = 4;
    if (header_of(f[l.tpl]) == Header::Long && l.tpl + 5 <= f.size()) {
        const std::size_t own = l.tpl + 1;
        if (mac_verifies(f, key, l, own)) return own;
        if (std::equal(f.begin() + kLinkId, f.begin() + kLinkId + 4,
                       f.begin() + static_cast<std::ptrdiff_t>(own)))
            return std::nullopt;  // the same number: nothing else to try
    }
    if (mac_verifies(f, key, l, kLinkId)) return kLinkId;
    return std::nullopt;
}

// Mode 7 once the MAC has verified: CBC with a zero IV under the derived
// encryption key. False when the plaintext does not start 2F 2F.
bool decrypt_mode7(std::span<std::uint8_t> f, const AesKey& key, const Layers& l, std::size_t id,
                   std::size_t payload, std::size_t blocks) {
    const std::size_t length = 16 * blocks;
    if (length == 0 || payload + length > f.size()) return false;
    AesKey derived = derive_key(key, 0x00, f, l, id);
    std::array<std::uint8_t, 240> plain;
    std::span<std::uint8_t> text(plain.data(), length);
    std::copy(f.begin() + static_cast<std::ptrdiff_t>(payload),
              f.begin() + static_cast<std::ptrdiff_t>(payload + length), text.begin());
    const bool ok = aes128_cbc_decrypt(derived, AesBlock{}, text);
    derived.fill(0);
    if (!ok || text[0] != kIdle || text[1] != kIdle) return false;
    std::copy(text.begin(), text.end(), f.begin() + static_cast<std::ptrdiff_t>(payload));
    return true;
}

// Decrypts what the key opens and returns where readable records start;
// nullopt for an unreadable telegram.
std::optional<std::size_t> open_frame(std::span<std::uint8_t> f, const Layers& l, const AesKey* key,
                                      ProcessedTelegram& out) {
    if (l.tpl == 0 || l.ell_encrypted || l.fragment) return std::nullopt;
    const std::size_t tpl = l.tpl;
    std::size_t cf = 0;
    switch (f[tpl]) {
        case 0x78:
            break;
        case 0x7A:
            cf = tpl + 3;
            break;
        case 0x72:
            cf = tpl + 11;
            break;
        default:
            return std::nullopt;
    }
    unsigned config = 0;
    std::size_t payload = tpl + 1;
    if (cf != 0) {
        if (cf + 2 > f.size()) return std::nullopt;
        config = f[cf] | f[cf + 1] << 8;
        payload = cf + 2;
    }
    const int mode = (config >> 8) & 0x1F;
    const std::size_t blocks = (config >> 4) & 0x0F;
    if (mode != 0 && mode != 5 && mode != 7) return std::nullopt;
    // With the key, a telegram whose authentication layer carries a MAC is
    // read only once the MAC verifies, whatever its security mode; mode 7
    // always needs one.
    std::optional<std::size_t> id;
    if (key != nullptr && (mode == 7 || (l.afl && l.mac != 0))) {
        id = verified_id_position(f, *key, l);
        if (!id) {
            out.authentication_failed = true;
            out.dropped = true;
            return std::nullopt;
        }
    }
    switch (mode) {
        case 0:
            return payload;
        case 5:
            if (plain_start(f, payload)) return payload;  // decrypted by the radio module
            if (key != nullptr && decrypt_mode5(f, *key, tpl, payload, blocks)) {
                out.decrypted = true;
                return payload;
            }
            return std::nullopt;
        case 7: {
            // The configuration field extension follows; bit 13 adds four bytes.
            const std::size_t start = cf + 1 + ((config & (1u << 13)) ? 6 : 2);
            if (key == nullptr) {
                // Without a key only a telegram the radio module opened is readable.
                if (plain_start(f, start)) return start;
                return std::nullopt;
            }
            if (decrypt_mode7(f, *key, l, *id, start, blocks)) {
                out.decrypted = true;
                return start;
            }
            out.dropped = true;  // authentic, but the key does not open it
            return std::nullopt;
        }
    }
    return std::nullopt;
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
    // Radiocrafts: RC1180-MBUS data sheet, "RSSI Reading": P = -RSSI / 2 dBm.
    // Telit: the signal byte read as signed, -value - 2 dBm, as the gateway
    // has always shown it (not found in Telit's public wM-Bus user guides).
    if (module == RadioModule::rmRadioCrafts) return -(int(raw) / 2);
    const int value = static_cast<std::int8_t>(raw);
    return -value - 2;
}

std::optional<ProcessedTelegram> identify_frame(std::span<const std::uint8_t> frame) {
    if (frame.size() < kWirelessHeaderSize) return std::nullopt;
    ProcessedTelegram out;
    out.c = frame[1];
    out.lla = link_identity(frame);
    const auto ala = long_header_identity(frame, read_layers(frame).tpl);
    out.ala = ala ? *ala : out.lla;
    return out;
}

ProcessedTelegram process_frame(std::span<const std::uint8_t> frame, const AesKey* key,
                                const DecodeOptions& options) {
    if (frame.size() < kWirelessHeaderSize) return {};
    ProcessedTelegram out;
    out.c = frame[1];
    out.lla = link_identity(frame);
    const Layers layers = read_layers(frame);
    const auto ala = long_header_identity(frame, layers.tpl);
    out.ala = ala ? *ala : out.lla;
    if (layers.afl_unreadable) {
        // Refused: with the key it counts as a failed authentication.
        out.dropped = true;
        out.authentication_failed = key != nullptr;
        return out;
    }

    // Decryption works on a copy on the stack: a frame holds at most 256 bytes.
    std::array<std::uint8_t, 256> buffer;
    if (frame.size() > buffer.size()) return out;
    std::copy(frame.begin(), frame.end(), buffer.begin());
    const std::span<std::uint8_t> bytes(buffer.data(), frame.size());
    const auto start = open_frame(bytes, layers, key, out);
    if (!start || *start > bytes.size()) return out;
    out.encrypted = false;
    DecodeOptions wireless = options;
    wireless.wireless = true;
    out.end =
        decode_records(std::span<const std::uint8_t>(bytes).subspan(*start), out.records, wireless);
    return out;
}

}  // namespace vireon
