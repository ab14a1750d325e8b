#pragma once
// The first child element of each name, found in one pass: readers that look
// up many names in one parent (the keys of ParGen.xml) then take time in
// proportion to the file, however many children it holds.

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vireon {

class ChildIndex {
  public:
    ChildIndex() = default;
    explicit ChildIndex(pugi::xml_node parent);
    // What child_text (core/xml_io.h) gives for the same parent and name.
    std::optional<std::string> text(std::string_view name) const;

  private:
    std::unordered_map<std::string_view, pugi::xml_node> first_;
};

}  // namespace vireon
