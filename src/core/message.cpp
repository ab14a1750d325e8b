#include "core/message.h"

#include "core/text_table.h"

namespace vireon {

std::string Message::render(const TextTable& table) const {
    std::string out;
    for (const Piece& p : pieces) {
        if (const int* index = std::get_if<int>(&p)) {
            out += table.get(*index);
        } else {
            out += std::get<std::string>(p);
        }
    }
    return out;
}

}  // namespace vireon
