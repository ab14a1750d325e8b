#pragma once
// The rules of well-formed XML that the parser itself lets pass: one root
// element and nothing but comments and processing instructions beside it,
// unique attribute names, complete character and entity references, no "<"
// in attribute values, no "--" in comments, and only characters that XML
// allows, encoded as UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace vireon {

// The first rule that `bytes`, a document that the parser has already
// accepted, breaks, in a few words; nullopt when there is none.
std::optional<std::string> xml_well_formedness_fault(std::string_view bytes);

}  // namespace vireon
