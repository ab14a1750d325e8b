#include "core/echo.h"

namespace vireon {

std::string echo_outside(std::string_view text) {
    return echo_outside(text, kEchoCharacters);
}

std::string echo_outside(std::string_view text, std::size_t most) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // A new character starts at every byte that is no UTF-8 continuation.
        if ((b & 0xC0) != 0x80 && characters++ == most) {
            out += "...";
            break;
        }
        out += b < 0x20 || b == 0x7F ? ' ' : char(b);
    }
    return out;
}

}  // namespace vireon
