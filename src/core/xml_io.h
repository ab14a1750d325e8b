#pragma once
// Shared shape of the program's XML files: no declaration, the first node is
// the root, the "SW_VERSION = " comment at document level.

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "core/atomic_file.h"

namespace vireon {

enum class XmlLoad { Ok, Missing, Malformed };

// Loads `path` into `doc`. Missing files and documents that are not
// well-formed XML leave `doc` empty.
XmlLoad load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc,
                      std::string* error = nullptr);

// The first node of the document, taken as the root whatever its kind or
// name; a null node when the document is empty or starts with a non-element.
pugi::xml_node first_node_root(const pugi::xml_document& doc);

// The element's text as the document gives it: every text and CDATA piece of
// its content in document order, so a comment inside a value does not cut it.
std::string element_text(pugi::xml_node element);

// Text of the first child element of that name, or nullopt when it is missing.
std::optional<std::string> child_text(pugi::xml_node parent, const char* name);

// Adds the "SW_VERSION = <version>" comment after the root.
void add_version_comment(pugi::xml_document& doc, std::string_view version_text);

std::string xml_to_string(const pugi::xml_document& doc);
WriteResult save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path);

}  // namespace vireon
