#include "core/child_index.h"

#include "core/xml_io.h"

namespace vireon {

ChildIndex::ChildIndex(pugi::xml_node parent) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element) first_.try_emplace(c.name(), c);
    }
}

std::optional<std::string> ChildIndex::text(std::string_view name) const {
    const auto it = first_.find(name);
    if (it == first_.end()) return std::nullopt;
    return element_text(it->second);
}

}  // namespace vireon
