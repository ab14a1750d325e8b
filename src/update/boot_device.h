#pragma once
// The gateway's side of the boot-loader protocol (boot_protocol.h): a device
// memory and the state of its boot loader. The simulated gateway serves it
// on UDP; tests drive it directly.

#include <cstdint>
#include <optional>
#include <span>

#include "update/boot_protocol.h"

namespace vireon::boot {

struct Peer {
    std::uint32_t address = 0;  // IPv4, host order
    std::uint16_t port = 0;
    bool operator==(const Peer&) const = default;
};

enum class Port { Boot, Application };

struct DeviceOptions {
    std::size_t memory_size = 0x100000;
    Mode start_mode = Mode::BootLoader;
    // The product's protection word, placed little-endian at its address.
    std::uint32_t protection_address = 0x07FF0;
    std::uint16_t protection_word = 0x113;
    // A faulty device: a byte stored at this address is stored inverted.
    std::optional<std::uint32_t> corrupt_address{};
};

class BootDevice {
  public:
    explicit BootDevice(const DeviceOptions& options = {});

    // The reply to one datagram that arrived on `port` from `peer`; nothing
    // when the device stays silent (not a frame of ours, or the addressed
    // program is not running).
    std::optional<Bytes> handle(Port port, const Peer& peer,
                                std::span<const std::uint8_t> datagram);

    std::span<const std::uint8_t> memory() const { return memory_; }
    // Puts bytes into the memory as a programmer would; false when they do
    // not fit.
    bool load(std::uint32_t address, std::span<const std::uint8_t> bytes);
    Mode mode() const { return mode_; }
    bool unlocked() const { return unlocked_; }
    int application_starts() const { return application_starts_; }

  private:
    Frame execute(Port port, const Frame& req);
    Frame boot_request(const Frame& req);
    bool in_range(std::uint64_t address, std::uint64_t length) const;
    void store(std::uint32_t address, std::span<const std::uint8_t> bytes);

    DeviceOptions options_;
    Bytes memory_;
    Mode mode_;
    bool unlocked_ = false;
    int application_starts_ = 0;
    struct Answered {
        Peer peer;
        Bytes request;
        Bytes reply;
    };
    std::optional<Answered> last_;
};

}  // namespace vireon::boot
