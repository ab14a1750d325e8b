#pragma once
// The command line of gateway-sim.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update/boot_device.h"

namespace vireon::sim {

struct MemoryLoad {
    std::uint32_t address = 0;
    std::filesystem::path file;
};

struct SimOptions {
    std::uint32_t address = 0x7F000001;  // 127.0.0.1
    std::uint16_t boot_port = 2008;
    std::uint16_t boot_port_sec = 2007;
    std::uint16_t application_port = 10000;
    boot::DeviceOptions device;
    std::vector<MemoryLoad> loads;
    int drop_every = 0;  // drop every n-th datagram received; 0 drops none
    std::filesystem::path dump;
    bool exit_after_update = false;
    int lifetime_seconds = 0;  // 0: until stopped
    bool verbose = false;
    // The M-Bus line behind the analyzer mode; empty: no analyzer mode.
    std::filesystem::path mbus_line;
    // The wireless meters heard by the radio module; empty: no configuration mode.
    std::filesystem::path wireless_meters;
    std::string radio_module = "telit";  // telit or radiocrafts
    std::uint16_t radio_port = 10001;
    int air_interval_ms = 1000;
};

struct ParsedOptions {
    std::optional<SimOptions> options;  // empty with `error` set, or for --help
    std::string error;
    bool help = false;
};

ParsedOptions parse_options(const std::vector<std::string>& args);
const char* usage_text();

}  // namespace vireon::sim
