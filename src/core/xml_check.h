#pragma once
// The rules of well-formed XML that the parser itself lets pass: one root
// element and nothing but comments and processing instructions beside it,
// unique attribute names, complete character and entity references, no "<"
// in attribute values, no "--" in comments, no NUL, and only characters that
// XML allows, encoded as UTF-8. Every check walks the document without
// recursion, so no depth of nesting can exhaust the stack.

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace vireon {

// How a document is parsed for the check: every node kept and nothing
// replaced (no references resolved, no line ends or blanks converted), so
// that what a forgiving reading would hide stays visible.
constexpr unsigned kRawParseOptions = pugi::parse_cdata | pugi::parse_pi | pugi::parse_comments |
                                      pugi::parse_declaration | pugi::parse_doctype |
                                      pugi::parse_fragment | pugi::parse_ws_pcdata_single;

// Limits of the program's documents, far above what any file of the
// program holds (a few dozen attributes per element, a few hundred
// thousand elements), that keep the memory of a parsed document in
// proportion to its bytes: a parsed element or text takes some 64 bytes
// however short its markup.
constexpr std::size_t kMaxXmlMarkup = std::size_t(4) << 20;  // "<" characters
constexpr std::size_t kMaxXmlAttributes = 1024;              // in one element

// What makes `bytes` too large a document to parse (an element of more than
// kMaxXmlAttributes attributes, more "<" than kMaxXmlMarkup), in a few words;
// nullopt when nothing does. Checked before the parse, in one pass.
std::optional<std::string> xml_markup_fault(std::string_view bytes);

// The first rule that `doc`, parsed from `bytes` with kRawParseOptions
// (outcome `parsed`), breaks, in a few words; nullopt when there is none.
// `plain`, when given, tells whether a document without fault holds nothing
// that a forgiving reading would change (no reference, no carriage return,
// no tab or line feed in an attribute value, no processing instruction,
// declaration or document type): such a raw tree is already what readers
// see.
std::optional<std::string> xml_document_fault(const pugi::xml_document& doc,
                                              const pugi::xml_parse_result& parsed,
                                              std::string_view bytes, bool* plain = nullptr);

// The same for bytes not parsed yet.
std::optional<std::string> xml_well_formedness_fault(std::string_view bytes);

}  // namespace vireon
