#pragma once
// Outside input quoted in a message: a name or a value from a file or a
// device is shown short and on one line, so that a hostile file of
// megabytes, or one holding control characters or NUL bytes, gives a
// message a person can read.

#include <string>
#include <string_view>

namespace vireon {

// Characters of outside input a message quotes at most.
constexpr std::size_t kEchoCharacters = 100;

// `text` with every control character (NUL included) shown as a blank, cut
// after kEchoCharacters characters with "..." appended when it was longer.
std::string echo_outside(std::string_view text);

// Characters a message quotes of a single value (a cell, a caption) that
// sits inside a sentence about it.
constexpr std::size_t kShortEchoCharacters = 40;

// The same, cut after `most` characters.
std::string echo_outside(std::string_view text, std::size_t most);

// `echo_outside(text, kShortEchoCharacters)`.
inline std::string echo_short(std::string_view text) {
    return echo_outside(text, kShortEchoCharacters);
}

}  // namespace vireon
