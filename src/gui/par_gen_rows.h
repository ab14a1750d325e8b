#pragma once
// The group boxes of the "Set Communication" window as data: their captions,
// their rows top to bottom with the control names and the parameter keys
// they edit, and the boxes each variant shows.

#include <string>
#include <string_view>
#include <vector>

namespace vireon::gui {

enum class ParRowKind {
    Choice,     // label + drop-down list
    Edit,       // label + edit
    Octets,     // label + four octet edits separated by "."
    Gateway,    // check box (the gateway flag) over four octet edits
    Check,      // check box alone
    CheckEdit,  // check box with an edit beside it
    OnCommand,  // check box with a read-only edit that follows another edit
};

struct ParRow {
    ParRowKind kind = ParRowKind::Edit;
    // Control names, in the order the row shows them; for Gateway and
    // CheckEdit the check box comes first.
    std::vector<std::string> controls;
    // The key each control edits, parallel to `controls` ("" for none).
    std::vector<std::string> keys;
    // The variants that show the row; nullptr: every variant showing the box.
    bool (*shown)(int variant) = nullptr;
    bool disabled = false;
    int max_length = 0;        // 0: no limit
    int second_label = -1;     // text index of a second label line
    std::string_view caption;  // a fixed caption where the row has no text index
};

struct ParBox {
    std::string_view name;  // "GB_KNX"
    int (*caption)(int variant);
    std::vector<ParRow> rows;
};

const std::vector<ParBox>& par_boxes();
const ParBox* find_par_box(std::string_view name);
// The boxes of a variant, top to bottom (the M-Bus boxes included; whether
// they show depends on the presence choices).
std::vector<const ParBox*> variant_boxes(int variant);

}  // namespace vireon::gui
