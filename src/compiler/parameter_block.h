#pragma once
// The general parameter block: 2044 bytes of fields followed by their
// 32-bit byte sum, 2048 bytes in the image.

#include <cstdint>
#include <string_view>

#include "compiler/byte_image.h"

namespace vireon {

constexpr std::size_t kParameterFieldBytes = 2044;
constexpr std::size_t kParameterBlockBytes = 2048;

class ParameterBlock : public ByteImage {
  public:
    ParameterBlock() : ByteImage(kParameterFieldBytes) {}
};

// The defaults of the general block; every byte not listed becomes 0.
void Set_Default_Parameters(ParameterBlock& block);
// The NMEA 2000 block: the general defaults with its own bit rates and zeros.
void set_nmea2000_defaults(ParameterBlock& block);

// Copies the fields to `image` at `position` and stores their byte sum after
// them. Returns the sum. The caller advances its length by 2048.
std::uint32_t Write_Parameter_Block(const ParameterBlock& block, ByteImage& image,
                                    std::size_t position);

// A KNX individual address text for the block: "a.b.c" as a*4096 + b*256 + c
// (parts unmasked, defaults 1, 1, 20), or the text as a number (default
// 0x1114), kept to 16 bits.
std::uint16_t Individual_Address_Value(std::string_view text);

}  // namespace vireon
