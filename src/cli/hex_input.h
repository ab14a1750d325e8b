#pragma once
// Hexadecimal byte input of the telegram commands.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vireon::cli {

// Digit pairs, blanks allowed between digits; false on any other character
// or an odd number of digits.
bool parse_hex_words(const std::vector<std::string>& words, std::vector<std::uint8_t>& bytes);

// Exactly 16 bytes as 32 digits (blanks allowed); false otherwise.
bool parse_key_text(std::string_view text, std::uint8_t (&key)[16]);

}  // namespace vireon::cli
