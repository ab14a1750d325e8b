#pragma once
// The object entries of the gateway's own dictionary: every row of the SDO
// server file (both sections) defines one entry, index + sub-index, and the
// device description holds each entry once, so one entry defined by two rows
// would lose one of them. An entry read in "SDO_Read" and written in
// "SDO_Write" with the same size is one read-write entry.

#include <optional>

#include "core/message.h"
#include "editors/canopen_access.h"

namespace vireon {

// The first entry that two rows of the SDO server tables define (two rows of
// one section, or one of each with different sizes), naming both rows; none
// when every entry is defined once (or for the other files).
std::optional<Message> canopen_duplicate_entry(const CanopenTables& tables);

}  // namespace vireon
