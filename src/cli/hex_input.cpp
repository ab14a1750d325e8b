#include "cli/hex_input.h"

#include "core/numbers.h"

namespace vireon::cli {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool append_hex(std::string_view text, int& high, std::vector<std::uint8_t>& bytes) {
    for (char c : text) {
        if (is_blank(c)) continue;
        const int d = hex_digit(c);
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    return true;
}

}  // namespace

bool parse_hex_words(const std::vector<std::string>& words, std::vector<std::uint8_t>& bytes) {
    int high = -1;
    for (const std::string& word : words) {
        if (!append_hex(word, high, bytes)) return false;
    }
    return high < 0;
}

bool parse_key_text(std::string_view text, std::uint8_t (&key)[16]) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    if (!append_hex(text, high, bytes) || high >= 0 || bytes.size() != 16) return false;
    for (int i = 0; i < 16; ++i) key[i] = bytes[static_cast<std::size_t>(i)];
    return true;
}

}  // namespace vireon::cli
