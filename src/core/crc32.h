#pragma once
// CRC-32 (the IEEE 802.3 polynomial, reflected, as zlib and PNG compute it).

#include <cstdint>
#include <span>

namespace vireon {

// The CRC of `bytes`, continuing from `crc` (0 to start).
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace vireon
