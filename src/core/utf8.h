#pragma once
// UTF-8: one decoder of a single sequence, used by every place that reads or
// checks UTF-8 text.

#include <string>
#include <string_view>

namespace vireon {

// Decodes the sequence that starts at s[i] into `cp` and returns its length
// (1 to 4), or 0 when the byte does not start a valid sequence (overlong
// forms, surrogates and values above U+10FFFF are not valid).
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp);

bool is_valid_utf8(std::string_view s);

// Appends `cp` as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// Decodes UTF-8; a byte that does not start a valid sequence stands for
// itself (as in Latin-1), so no input is lost or rejected.
std::u32string decode_utf8(std::string_view s);

// Text made fit for one line of a stored file: every control character (the
// bytes below 0x20 and DEL) becomes a space, so that XML can carry it and a
// reader gets back what was written. Works on UTF-8 in place: those bytes
// never occur inside a multi-byte sequence.
void replace_control_characters(std::string& text);

// Text made fit for a stored file: a byte that starts no valid UTF-8
// sequence is taken as Latin-1 (as decode_utf8 does), control characters
// become spaces as above, and the two code points XML cannot carry (U+FFFE,
// U+FFFF) too. Valid UTF-8 without those characters comes back unchanged.
std::string storable_text(std::string_view text);

}  // namespace vireon
