#pragma once
// Each variant's reading of ParGen.xml into its parameter block.

#include <cstdint>
#include <optional>
#include <string>

#include "compiler/key_reader.h"
#include "compiler/parameter_block.h"

namespace vireon {

struct ParameterExtras {
    // Default frame time-out of J1939 and NMEA 2000 frames, in ms.
    std::uint32_t frame_time_out = 0;
};

// The fixed device addresses of the variant, set whether or not ParGen.xml
// exists.
void set_fixed_values(int variant, ParameterBlock& block);

// Reads the variant's keys; with `keys` null only the fixed values are set
// (the compiler reads the communication window's defaults when ParGen.xml
// does not exist).
// Returns an error text for a value the device cannot hold.
std::optional<std::string> Read_Parameters(int variant, const KeyReader* keys,
                                           ParameterBlock& block, ParameterExtras& extras);

// Bit-rate choice index to bit/s, per key family.
enum class BitRateTable { Modbus, CAN, CANopen, J1939 };
std::uint32_t bit_rate(BitRateTable table, std::int32_t index);
std::int32_t default_bit_rate_index(BitRateTable table);

}  // namespace vireon
