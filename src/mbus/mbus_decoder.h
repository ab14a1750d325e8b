#pragma once
// The record loop of an M-Bus user-data telegram (EN 13757-3 variable data
// structure): splits the record area into data records and decodes them.
// Every byte read lies inside the given record area.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mbus/mbus_record.h"
#include "mbus/mbus_types.h"

namespace vireon {

// Why the decoding of a record area ended.
enum class DecodeEnd : std::uint8_t {
    AreaEnd,            // every record of the area was read
    EndMark,            // DIF 0x0F or 0x1F: manufacturer-specific data follows
    StopRecord,         // DIF 0x3F..0x7F, data field 8 (selection for readout) or VIF 0x7E/0xFE
    Truncated,          // a record's DIFEs, VIF, VIFEs, unit text, LVAR or data run past the area
    TooManyExtensions,  // a record has more than 10 DIFEs or more than 10 VIFEs: where its
                        // VIF or data start is unknown
    ReservedLength,     // variable-length data with a reserved LVAR (251..255): the
                        // record is kept, but where the next one starts is unknown
};

struct RecordsResult {
    bool last = true;  // false when DIF 0x1F announced more records in the next telegram
    DecodeEnd end = DecodeEnd::AreaEnd;
    std::size_t offset = 0;  // offset in the area where decoding ended (start of the
                             // record that ended it)
};

// Decodes the records of `area` and appends the kept ones to `list`.
RecordsResult decode_records(std::span<const std::uint8_t> area, std::vector<TVariable_MBus>& list,
                             const DecodeOptions& options = {});

// A sentence about a decoding that ended early; empty for AreaEnd and EndMark.
std::string_view decode_end_text(DecodeEnd end);

}  // namespace vireon
