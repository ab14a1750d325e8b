#pragma once
// Where in a grid a finding of a table check points: every such finding
// starts with the window's "Error row " text and the row number, and a
// finding about an empty cell names the column by its caption.

#include "core/message.h"
#include "editors/table.h"

namespace vireon::gui {

struct FindingPlace {
    int row = -1;     // grid row (1-based); -1: the finding names none
    int column = -1;  // grid column; -1: the finding names none
};

FindingPlace finding_place(const Message& finding, const TableSchema* schema);

}  // namespace vireon::gui
