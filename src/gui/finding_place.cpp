#include "gui/finding_place.h"

#include <algorithm>
#include <charconv>

namespace vireon::gui {

FindingPlace finding_place(const Message& finding, const TableSchema* schema) {
    FindingPlace place;
    const auto& pieces = finding.pieces;
    // "Error row " (a text) followed by the row's number (a literal).
    if (pieces.size() < 2 || !std::holds_alternative<int>(pieces[0])) return place;
    const auto* number = std::get_if<std::string>(&pieces[1]);
    if (!number || number->empty() ||
        !std::all_of(number->begin(), number->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return place;
    int row = -1;
    const auto [end, ec] = std::from_chars(number->data(), number->data() + number->size(), row);
    if (ec != std::errc() || end != number->data() + number->size()) return place;
    place.row = row;
    if (!schema) return place;
    // A finding that names a column does so by its caption; "N" is never
    // the subject of one.
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        const int* text = std::get_if<int>(&pieces[i]);
        if (!text) continue;
        for (int c = 1; c < schema->cols(); ++c) {
            if (schema->column(c).header_text == *text) {
                place.column = c;
                return place;
            }
        }
    }
    return place;
}

}  // namespace vireon::gui
