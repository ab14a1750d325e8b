#pragma once
// The gateway's own IP address as its configuration sets it: the address
// the update window proposes before the last one used.

#include <filesystem>
#include <optional>
#include <string>

namespace vireon {

// The dotted address of the variant's own IP keys in `pargen` (the first of
// EtherNet/IP, PROFINET, Ethernet and Modbus TCP master that the variant
// has), keys left out taking their defaults; nothing when there is no
// readable file or an octet is no number 0..255.
std::optional<std::string> configured_device_address(const std::filesystem::path& pargen,
                                                     int variant_code);

}  // namespace vireon
