#pragma once
// One wireless M-Bus telegram as the radio module delivers it: the datagram
// rule of each module, its signal strength, the link- and application-layer
// identification (the application layer's only from a long transport header),
// decryption of modes 5 and 7 (only once a MAC the telegram carries verifies), the
// readable layouts and the decoded records. Every byte read lies inside the
// frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mbus/mbus_decoder.h"
#include "mbus/mbus_record.h"
#include "mbus/mbus_types.h"
#include "mbus/wmbus_crypto.h"

namespace vireon {

enum class RadioModule : std::uint8_t { rmTelit, rmRadioCrafts };

// Manufacturer, identification number, version and device type.
struct WirelessIdentity {
    std::uint16_t manufacturer = 0;
    std::string manufacturer_code;  // three letters
    std::uint32_t address = 0;      // identification number, least significant byte first on air
    std::uint8_t version = 0;
    std::uint8_t device_type = 0;

    // Meters are told apart by the four numeric fields.
    bool same_meter(const WirelessIdentity& other) const {
        return manufacturer == other.manufacturer && address == other.address &&
               version == other.version && device_type == other.device_type;
    }
};

// L, C, M (2), identification number (4), version, device type, CI.
inline constexpr std::size_t kWirelessHeaderSize = 11;

// The frame of a datagram without the module's trailing bytes, and the
// signal strength in dBm.
struct RadioTelegram {
    std::span<const std::uint8_t> frame;
    int rssi = 0;
};

// A datagram is a telegram when its length is L + 3 (Telit) or L + 1
// (Radiocrafts) and it holds at least the header; nullopt otherwise.
std::optional<RadioTelegram> split_datagram(std::span<const std::uint8_t> datagram,
                                            RadioModule module);

// Signal strength in dBm from the module's last byte.
int rssi_dbm(std::uint8_t raw, RadioModule module);

// The outcome of one frame.
struct ProcessedTelegram {
    std::uint8_t c = 0;
    WirelessIdentity lla;
    WirelessIdentity ala;
    bool decrypted = false;              // the configurator decrypted it with the given key
    bool dropped = false;                // refused: the meter's records must not change
    bool authentication_failed = false;  // refused under the key: a MAC that does not verify,
                                         // or an authentication layer that cannot be read
    bool encrypted = true;               // not readable: encrypted, or a layout that is not decoded
    std::vector<TVariable_MBus> records;
    RecordsResult end;
};

// Processes `frame` (from its L field to the end of its record area). With a
// key, mode 5 behind a short or long header and mode 7 behind the
// authentication layer are decrypted; a telegram whose MAC does not verify
// (mode 7, or any mode whose authentication layer carries a MAC) is refused
// (dropped, authentication_failed) and never decoded. An authentication layer
// that cannot be read is refused with or without a key (authentication_failed
// only with one).
ProcessedTelegram process_frame(std::span<const std::uint8_t> frame, const AesKey* key,
                                const DecodeOptions& options = {});

// The identification only (no decryption, no records); nullopt when the
// frame is shorter than the header.
std::optional<ProcessedTelegram> identify_frame(std::span<const std::uint8_t> frame);

}  // namespace vireon
