#include "core/xml_check.h"

#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/utf8.h"

namespace vireon {
namespace {

using Fault = std::optional<std::string>;

bool is_xml_char(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// True when none of the eight bytes is beyond ASCII or below a blank.
bool plain_ascii_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    constexpr std::uint64_t high = 0x8080808080808080ull;
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    return (w & high) == 0 && ((w - blanks) & ~w & high) == 0;
}

// Strict UTF-8 of XML characters only.
Fault check_characters(std::string_view s) {
    char32_t c;
    for (std::size_t i = 0; i < s.size();) {
        // Printable ASCII, tab and line ends need no decoding; most text is
        // plain ASCII and passes eight bytes at a time.
        if (i + 8 <= s.size() && plain_ascii_word(s.data() + i)) {
            i += 8;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if ((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r') {
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence(s, i, c);
        if (n == 0) return "a byte that is not UTF-8 text";
        if (!is_xml_char(c)) return "a character that XML does not allow";
        i += n;
    }
    return std::nullopt;
}

bool all_of(std::string_view s, bool (*pred)(char)) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!pred(c)) return false;
    }
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_name_char(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '&' && c != '<' && c != ';';
}

// Every "&" starts a character reference to an XML character or one of the
// five predefined entities; a document type may declare further entities.
Fault check_references(std::string_view s, bool entities_declared) {
    for (std::size_t i = s.find('&'); i != s.npos; i = s.find('&', i + 1)) {
        const std::size_t end = s.find(';', i + 1);
        const std::string_view ref = s.substr(i + 1, end == s.npos ? s.npos : end - i - 1);
        const std::string shown = "\"&" + std::string(ref.substr(0, 12)) + "\"";
        if (end == s.npos) return "an \"&\" that starts no reference";
        if (ref.starts_with('#')) {
            const bool hex = ref.size() > 1 && ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (!all_of(digits, hex ? is_hex_digit : is_digit)) {
                return "the malformed character reference " + shown;
            }
            std::uint32_t value = 0;
            for (char d : digits) {
                const std::uint32_t v =
                    is_digit(d) ? std::uint32_t(d - '0') : std::uint32_t((d | 0x20) - 'a' + 10);
                value = value * (hex ? 16 : 10) + v;
                if (value > 0x10FFFF) break;
            }
            if (!is_xml_char(value))
                return "the character reference " + shown + " to no XML character";
        } else if (ref != "lt" && ref != "gt" && ref != "amp" && ref != "apos" && ref != "quot" &&
                   !(entities_declared && all_of(ref, is_name_char))) {
            return "the reference " + shown + " to an undeclared entity";
        }
    }
    return std::nullopt;
}

// A name as a fault shows it: a hostile file may hold names of megabytes.
std::string shown_name(std::string_view name) {
    constexpr std::size_t kShown = 40;
    if (name.size() <= kShown) return std::string(name);
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "...";
}

bool reserved_target(std::string_view name) {
    return name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
           (name[2] | 0x20) == 'l';
}

struct Walker {
    bool entities_declared = false;
    // Set when the whole document has passed check_characters already: the
    // raw tree of a UTF-8 document holds nothing but pieces of those bytes.
    bool characters_checked = false;
    // Stays true while the walk meets nothing that the reader form changes:
    // no reference, no carriage return, no tab or line feed in an attribute
    // value, no processing instruction.
    mutable bool plain = true;
    // Attribute names of the current element; scratch space, not state.
    mutable std::vector<const char*> seen;
    mutable std::unordered_set<std::string_view> seen_set;

    Fault characters(const char* s) const {
        if (characters_checked) return std::nullopt;
        return check_characters(s);
    }

    // Whether `name` was given earlier in the element. Most elements have a
    // few attributes, which are compared with each other; past a handful the
    // names go into a hash set, so that no number of attributes makes the
    // check quadratic.
    bool repeated(const char* name) const {
        constexpr std::size_t kFew = 16;
        if (seen.size() < kFew) {
            for (const char* earlier : seen) {
                if (earlier[0] == name[0] && std::strcmp(earlier, name) == 0) return true;
            }
            seen.push_back(name);
            return false;
        }
        if (seen.size() == kFew) {
            seen_set.clear();
            seen_set.insert(seen.begin(), seen.end());
            seen.push_back(name);  // marks the switch to the set
        }
        return !seen_set.insert(name).second;
    }

    Fault element(pugi::xml_node e) const {
        if (auto f = characters(e.name())) return f;
        seen.clear();
        std::size_t count = 0;
        for (pugi::xml_attribute a : e.attributes()) {
            const char* name = a.name();
            if (++count > kMaxXmlAttributes) {
                return "more than " + std::to_string(kMaxXmlAttributes) +
                       " attributes in one element";
            }
            if (repeated(name)) {
                return "the attribute \"" + shown_name(name) + "\" twice in one element";
            }
            if (auto f = characters(name)) return f;
            const char* raw = a.value();
            // Most values hold neither a "<", a reference nor a blank other
            // than the space.
            if (characters_checked && !std::strpbrk(raw, "<&\r\n\t")) continue;
            plain = false;
            const std::string_view value = raw;
            if (value.find('<') != value.npos) return "a \"<\" inside an attribute value";
            if (auto f = characters(raw)) return f;
            if (auto f = check_references(value, entities_declared)) return f;
        }
        return std::nullopt;
    }

    // One node on its own, without its children.
    Fault node(pugi::xml_node n) const {
        switch (n.type()) {
            case pugi::node_element:
                return element(n);
            case pugi::node_pcdata: {
                if (characters_checked && !std::strpbrk(n.value(), "]&\r")) return std::nullopt;
                plain = false;
                const std::string_view text = n.value();
                if (text.find("]]>") != text.npos) return "\"]]>\" in text";
                if (auto f = characters(n.value())) return f;
                return check_references(text, entities_declared);
            }
            case pugi::node_cdata:
                if (std::strchr(n.value(), '\r')) plain = false;
                return characters(n.value());
            case pugi::node_comment: {
                const std::string_view text = n.value();
                if (text.find("--") != text.npos || text.ends_with('-'))
                    return "\"--\" inside a comment";
                return characters(n.value());
            }
            case pugi::node_pi:
            case pugi::node_declaration:
                plain = false;
                if (reserved_target(n.name())) return "an XML declaration inside the document";
                if (auto f = characters(n.name())) return f;
                return characters(n.value());
            default:
                return std::nullopt;
        }
    }

    // The node and everything inside it, in document order. The walk keeps
    // no stack of its own, so any depth of nesting is fine.
    Fault tree(pugi::xml_node top) const {
        pugi::xml_node n = top;
        for (;;) {
            if (auto f = node(n)) return f;
            if (n.type() == pugi::node_element && n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n != top && !n.next_sibling()) n = n.parent();
            if (n == top) return std::nullopt;
            n = n.next_sibling();
        }
    }
};

// A NUL character: XML has none, and a reader would take it for the end.
bool holds_nul(std::string_view bytes, pugi::xml_encoding encoding) {
    std::size_t unit = 1;
    switch (encoding) {
        case pugi::encoding_utf16_le:
        case pugi::encoding_utf16_be:
            unit = 2;
            break;
        case pugi::encoding_utf32_le:
        case pugi::encoding_utf32_be:
            unit = 4;
            break;
        default:
            break;
    }
    if (unit == 1) return std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit) {
        bool zero = true;
        for (std::size_t k = 0; k < unit && zero; ++k) zero = bytes[i + k] == '\0';
        if (zero) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> xml_document_fault(const pugi::xml_document& doc,
                                              const pugi::xml_parse_result& parsed,
                                              std::string_view bytes, bool* plain) {
    if (plain) *plain = false;
    if (!parsed) return std::string(parsed.description());
    if (holds_nul(bytes, parsed.encoding)) return "a NUL character";

    std::string_view start = bytes;
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    const bool utf8 = parsed.encoding == pugi::encoding_utf8;

    Walker walker;
    // A UTF-8 document is parsed in place without conversion: checking its
    // bytes once covers every name and value of its tree.
    if (utf8) {
        if (auto f = check_characters(bytes)) return f;
        walker.characters_checked = true;
    }
    std::size_t elements = 0;
    bool first = true;
    for (pugi::xml_node n : doc.children()) {
        switch (n.type()) {
            case pugi::node_declaration:
                walker.plain = false;
                if (!first || (utf8 && !start.starts_with("<?xml"))) {
                    return "an XML declaration that is not at the very start";
                }
                if (std::string_view(n.name()) != "xml") return "a malformed XML declaration";
                break;
            case pugi::node_doctype:
                walker.plain = false;
                if (elements > 0) return "a document type after the root element";
                if (walker.entities_declared) return "a second document type";
                walker.entities_declared = true;
                break;
            case pugi::node_element:
                if (++elements > 1) return "a second root element";
                if (auto f = walker.tree(n)) return f;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                return "text outside the root element";
            default:
                if (auto f = walker.node(n)) return f;
                break;
        }
        first = false;
    }
    if (elements == 0) return "no root element";
    if (plain) *plain = walker.characters_checked && walker.plain;
    return std::nullopt;
}

namespace {

// The attributes of each start tag, counted as their "=" outside quoted
// values, in one pass that resumes after each tag, comment, CDATA section
// or processing instruction: linear in the bytes. The check's walk of the
// parsed tree counts them exactly; this pass refuses the element of a
// million attributes before the parser builds it.
bool attributes_past_limit(std::string_view bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    auto skip_past = [&](std::string_view end) {
        const std::size_t at = bytes.find(end, i);
        i = at == std::string_view::npos ? n : at + end.size();
    };
    while (i < n) {
        const std::size_t lt = bytes.find('<', i);
        if (lt == std::string_view::npos) break;
        i = lt + 1;
        const std::string_view rest = bytes.substr(i);
        if (rest.starts_with("!--")) {
            skip_past("-->");
            continue;
        }
        if (rest.starts_with("![CDATA[")) {
            skip_past("]]>");
            continue;
        }
        if (rest.starts_with("?")) {
            skip_past("?>");
            continue;
        }
        if (rest.starts_with("!") || rest.starts_with("/")) continue;
        std::size_t equals = 0;
        while (i < n && bytes[i] != '>' && bytes[i] != '<') {
            const char c = bytes[i++];
            if (c == '=') {
                if (++equals > kMaxXmlAttributes) return true;
            } else if (c == '"' || c == '\'') {
                const std::size_t close = bytes.find(c, i);
                i = close == std::string_view::npos ? n : close + 1;
            }
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> xml_markup_fault(std::string_view bytes) {
    if (attributes_past_limit(bytes)) {
        return "more than " + std::to_string(kMaxXmlAttributes) + " attributes in one element";
    }
    std::size_t markup = 0;
    for (const char* p = bytes.data(); p != bytes.data() + bytes.size(); ++p) {
        const void* next = std::memchr(p, '<', std::size_t(bytes.data() + bytes.size() - p));
        if (!next) break;
        p = static_cast<const char*>(next);
        if (++markup > kMaxXmlMarkup) {
            return "more than " + std::to_string(kMaxXmlMarkup) +
                   " tags, far beyond any file of the program";
        }
    }
    return std::nullopt;
}

std::optional<std::string> xml_well_formedness_fault(std::string_view bytes) {
    if (auto f = xml_markup_fault(bytes)) return f;
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), kRawParseOptions);
    return xml_document_fault(doc, r, bytes);
}

}  // namespace vireon
