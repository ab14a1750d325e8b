#include "compiler/key_reader.h"

#include <string_view>

#include "core/numbers.h"
#include "core/xml_io.h"

namespace vireon {

std::optional<std::string> KeyReader::text(const char* key) const {
    return keys_.text(key);
}

std::int32_t KeyReader::number(const char* key, std::int32_t fallback) const {
    const auto t = text(key);
    return t ? int_or(*t, fallback) : fallback;
}

bool KeyReader::flag(const char* key) const {
    const auto t = text(key);
    return t && *t == "1";
}

}  // namespace vireon
