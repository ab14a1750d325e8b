#pragma once
// The object entries of the gateway's own dictionary: every row of the SDO
// server file (both sections) defines one entry, index + sub-index, and the
// device description holds each entry once, so one entry defined by two rows
// would lose one of them. An entry read in "SDO_Read" and written in
// "SDO_Write" with the same size is one read-write entry.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/message.h"
#include "editors/canopen_access.h"

namespace vireon {

// One row of the SDO server file as an object entry: its section (0
// "SDO_Read", 1 "SDO_Write"), its row from 1, index, sub-index and size.
struct CanopenEntryRow {
    int section = 0;
    int row = 0;
    int index = 0;
    int sub = 0;
    std::optional<std::int32_t> bytes;
};

// The first entry that two of the rows define (two rows of one section, or
// one of each with different sizes), naming both rows; none when every entry
// is defined once. The rows in file order, "SDO_Read" first.
std::optional<Message> canopen_duplicate_entry(const std::vector<CanopenEntryRow>& rows);

// The same over the tables of the SDO server window (none for the other files).
std::optional<Message> canopen_duplicate_entry(const CanopenTables& tables);

}  // namespace vireon
