#pragma once
// The gateway's configuration mode with a simulated wireless M-Bus radio
// module behind it (Telit, driven by AT commands, or Radiocrafts, driven by
// single-byte commands), and simulated wireless meters whose telegrams the
// module delivers with its trailing bytes. Plain C++, so tests can drive it
// in virtual time.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireon::sim {

using Bytes = std::vector<std::uint8_t>;
using Key16 = std::array<std::uint8_t, 16>;

enum class SimModule : std::uint8_t { Telit, Radiocrafts };
enum class SimSecurity : std::uint8_t { Plain, Mode5, Mode7 };

struct SimWirelessMeter {
    std::uint16_t manufacturer = 0;
    std::uint32_t identification = 0;  // BCD digits, e.g. 0x12345678
    std::uint8_t version = 0;
    std::uint8_t device_type = 0;
    SimSecurity security = SimSecurity::Plain;
    std::optional<Key16> key;    // required for mode 5 and mode 7
    Bytes records;               // the data records, without idle fillers
    std::uint8_t signal = 0x50;  // the module's signal byte for this meter
    int line = 0;
};

struct ParsedWirelessMeters {
    std::vector<SimWirelessMeter> meters;
    std::string error;  // "line N: ..." when the text is not valid
};

// The wireless meter file format is described in the README of gateway-sim.
ParsedWirelessMeters parse_wireless_meters(std::string_view text);

// The frame from its L field: plain meters with a short transport header
// (CI 0x7A, mode 0), encrypted ones behind an extended link layer (CI 0x8C)
// in mode 5, or with the authentication and fragmentation layer in mode 7.
// The payload is padded with idle fillers to whole blocks, and one idle
// filler ends every frame.
Bytes wireless_frame(const SimWirelessMeter& meter, std::uint8_t access, std::uint32_t counter);

class RadioModuleSim {
  public:
    RadioModuleSim(SimModule module, std::vector<SimWirelessMeter> meters);

    // The answer to one datagram on the configuration port; nothing for a
    // datagram nobody answers.
    std::optional<Bytes> handle(std::span<const std::uint8_t> datagram);

    // The datagrams the module delivers for one telegram of every meter,
    // while the module listens.
    std::vector<Bytes> broadcast();

    bool configuration_mode() const { return configuration_mode_; }
    bool listening() const;
    // Commands the module refused, in the order received.
    const std::vector<std::string>& refused() const { return refused_; }
    // Telit registers set, by number.
    const std::map<int, int>& registers() const { return registers_; }
    // Meters whose key the module holds: Radiocrafts key-table positions
    // with an address and key, or Telit keys (position 0).
    int keys_registered() const;

  private:
    std::optional<Bytes> telit(std::span<const std::uint8_t> datagram);
    std::optional<Bytes> radiocrafts(std::span<const std::uint8_t> datagram);
    void refuse(std::string what) { refused_.push_back(std::move(what)); }

    SimModule module_;
    std::vector<SimWirelessMeter> meters_;
    bool configuration_mode_ = false;
    bool command_mode_ = false;  // the module takes commands, not telegrams
    std::map<int, int> registers_;
    std::vector<std::string> refused_;
    std::vector<std::pair<Bytes, Key16>> telit_keys_;  // address block, key

    // Radiocrafts: the command waiting for its position byte or data.
    enum class RcStep : std::uint8_t { Prompt, MemoryPairs, Position, Data };
    RcStep rc_step_ = RcStep::Prompt;
    char rc_command_ = 0;
    std::uint8_t rc_position_ = 0;
    std::map<std::uint8_t, Bytes> rc_addresses_;  // position -> 8 address bytes
    std::map<std::uint8_t, Key16> rc_keys_;
    std::map<std::uint8_t, bool> rc_active_;
    std::array<std::uint8_t, 256> rc_memory_{};
    // The module was set up since the configuration mode was enabled: only
    // then does the gateway forward its telegrams.
    bool set_up_ = false;

    std::uint8_t access_ = 1;
    std::uint32_t counter_ = 1;
};

}  // namespace vireon::sim
