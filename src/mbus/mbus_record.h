#pragma once
// One data record split into its parts, and its interpretation into a
// decoded record: texts, storage/tariff/unit, value, description and indices.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "mbus/mbus_types.h"

namespace vireon {

struct DecodeOptions {
    std::string decimal_separator = ".";  // the GUI passes the locale's
    bool wireless = false;                // keep idle fillers as records (wireless telegrams)
};

inline constexpr int kMaxDife = 10;
inline constexpr int kMaxVife = 10;

// The bytes of one record, all of them inside the telegram.
struct RawRecord {
    std::uint8_t dif = 0;
    std::uint8_t vif = 0;
    std::uint8_t n_dife = 0;
    std::uint8_t n_vife = 0;
    // Only the first n_dife (n_vife) entries are set.
    std::array<std::uint8_t, kMaxDife> dife;
    std::array<std::uint8_t, kMaxVife> vife;
    std::span<const std::uint8_t> unit_text;  // plain-text unit as received
    int lvar = -1;                            // LVAR of variable-length data, -1 when none
    std::span<const std::uint8_t> data;
};

// Fills every field of `out` from `raw`; `out` may hold an earlier record.
void interpret_record(const RawRecord& raw, const DecodeOptions& options, TVariable_MBus& out);

// The record kept for an idle filler (DIF 0x2F) of a wireless telegram.
TVariable_MBus idle_filler_record();

}  // namespace vireon
