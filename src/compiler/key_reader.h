#pragma once
// Reads the keys of ParGen.xml the way the compiler does: the root is the
// first node, a key is a child element of the root, numbers follow the
// integer rule with a per-key default, flags count only as exactly "1".

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "core/child_index.h"

namespace vireon {

class KeyReader {
  public:
    KeyReader() = default;
    explicit KeyReader(pugi::xml_node root) : keys_(root) {}

    bool has(const char* key) const { return text(key).has_value(); }
    // The element's text, or nullopt when the element is missing.
    std::optional<std::string> text(const char* key) const;
    std::int32_t number(const char* key, std::int32_t fallback) const;
    bool flag(const char* key) const;

  private:
    ChildIndex keys_;
};

}  // namespace vireon
