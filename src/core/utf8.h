#pragma once
// UTF-8 to code points, for the places that store one byte per character.

#include <string>
#include <string_view>

namespace vireon {

// Decodes UTF-8; a byte that does not start a valid sequence stands for
// itself (as in Latin-1), so no input is lost or rejected.
std::u32string decode_utf8(std::string_view s);

}  // namespace vireon
