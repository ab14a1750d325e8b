#include "core/xml_io.h"

#include <cstring>
#include <sstream>

#include "core/xml_check.h"

namespace vireon {
namespace {

std::string quoted_name(const std::filesystem::path& path) {
    return "\"" + path.filename().string() + "\"";
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character or predefined entity that the reference `ref` (the text
// between "&" and ";") stands for; false for any other reference, which
// stays as written. The check has already refused malformed references.
bool resolve_reference(std::string_view ref, std::string& out) {
    if (ref == "lt") return out += '<', true;
    if (ref == "gt") return out += '>', true;
    if (ref == "amp") return out += '&', true;
    if (ref == "apos") return out += '\'', true;
    if (ref == "quot") return out += '"', true;
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (char d : digits) {
        std::uint32_t v;
        if (d >= '0' && d <= '9') {
            v = std::uint32_t(d - '0');
        } else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f') {
            v = std::uint32_t((d | 0x20) - 'a' + 10);
        } else {
            return false;
        }
        value = value * (hex ? 16 : 10) + v;
        if (value > 0x10FFFF) return false;
    }
    append_utf8(out, value);
    return true;
}

// The value as a reader sees it: line ends as "\n" (in attribute values
// every line end, tab and newline as one blank, as XML normalises them),
// references resolved.
std::string reader_text(std::string_view raw, bool attribute) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            out += attribute ? ' ' : '\n';
        } else if (attribute && (c == '\n' || c == '\t')) {
            out += ' ';
        } else if (c == '&') {
            const std::size_t end = raw.find(';', i + 1);
            if (end == raw.npos || !resolve_reference(raw.substr(i + 1, end - i - 1), out)) {
                out += c;
                continue;
            }
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

bool needs_conversion(const char* raw, bool attribute) {
    return std::strpbrk(raw, attribute ? "&\r\n\t" : "&\r") != nullptr;
}

// Turns the checked raw tree into what every reader works on: values
// resolved, and no declaration, document type or processing instruction
// among the nodes. Walks without recursion, like the check.
void to_reader_form(pugi::xml_document& doc) {
    pugi::xml_node n = doc.first_child();
    while (n) {
        pugi::xml_node next;
        switch (n.type()) {
            case pugi::node_element:
                for (pugi::xml_attribute a : n.attributes()) {
                    if (needs_conversion(a.value(), true))
                        a.set_value(reader_text(a.value(), true).c_str());
                }
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata: {
                const bool pcdata = n.type() == pugi::node_pcdata;
                if (pcdata ? needs_conversion(n.value(), false)
                           : std::strchr(n.value(), '\r') != nullptr) {
                    const std::string_view raw = n.value();
                    // CDATA keeps its references as written; only its line ends change.
                    std::string text = pcdata ? reader_text(raw, false) : std::string();
                    if (!pcdata) {
                        for (std::size_t i = 0; i < raw.size(); ++i) {
                            if (raw[i] == '\r') {
                                if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
                                text += '\n';
                            } else {
                                text += raw[i];
                            }
                        }
                    }
                    n.set_value(text.c_str());
                }
                break;
            }
            default:
                break;
        }
        if (n.type() == pugi::node_element && n.first_child()) {
            next = n.first_child();
        } else {
            pugi::xml_node up = n;
            while (up && !up.next_sibling()) up = up.parent();
            next = up ? up.next_sibling() : pugi::xml_node();
        }
        const pugi::xml_node_type t = n.type();
        if (t == pugi::node_pi || t == pugi::node_declaration || t == pugi::node_doctype) {
            n.parent().remove_child(n);
        }
        n = next;
    }
}

}  // namespace

XmlLoad parse_xml(std::string_view bytes, pugi::xml_document& doc, std::string& fault) {
    doc.reset();
    if (auto f = xml_markup_fault(bytes)) {
        fault = *f;
        return XmlLoad::Malformed;
    }
    const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), kRawParseOptions);
    bool plain = false;
    if (auto f = xml_document_fault(doc, r, bytes, &plain)) {
        doc.reset();
        fault = *f;
        if (!r) fault += " at byte " + std::to_string(r.offset);
        return XmlLoad::Malformed;
    }
    if (!plain) to_reader_form(doc);
    return XmlLoad::Ok;
}

XmlLoad load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc,
                      std::string* error) {
    doc.reset();
    // The bytes are needed only until the parse has copied them: one buffer
    // per thread, kept between loads unless a large file grew it, spares
    // the fresh pages of a new allocation on every load.
    thread_local std::string buffer;
    struct Release {
        std::string& bytes;
        ~Release() {
            if (bytes.capacity() > (std::size_t(4) << 20)) std::string().swap(bytes);
        }
    } release{buffer};
    std::string& bytes = buffer;
    const ReadResult read = read_regular_file(path, bytes, kMaxXmlFileBytes);
    switch (read.status) {
        case ReadStatus::Ok:
            break;
        case ReadStatus::Missing:
            if (error) *error = "cannot read \"" + path.string() + "\"";
            return XmlLoad::Missing;
        case ReadStatus::Unreadable:
            if (error) *error = quoted_name(path) + " cannot be read: " + read.reason;
            return XmlLoad::Malformed;
        case ReadStatus::TooLarge:
            if (error) {
                *error = quoted_name(path) + " is larger than " +
                         std::to_string(kMaxXmlFileBytes >> 20) +
                         " MB, far beyond any configuration file; it is not read";
            }
            return XmlLoad::Malformed;
    }
    std::string fault;
    if (parse_xml(bytes, doc, fault) != XmlLoad::Ok) {
        if (error) *error = quoted_name(path) + " is not well-formed XML (" + fault + ")";
        return XmlLoad::Malformed;
    }
    return XmlLoad::Ok;
}

namespace {
thread_local SharedXmlLoads* active_loads = nullptr;
}  // namespace

SharedXmlLoads::SharedXmlLoads() : outer_(active_loads) {
    active_loads = this;
}

SharedXmlLoads::~SharedXmlLoads() {
    active_loads = outer_;
}

std::shared_ptr<const XmlFile> load_xml_shared(const std::filesystem::path& path) {
    const auto load = [&path] {
        auto file = std::make_shared<XmlFile>();
        file->status = load_xml_file(path, file->doc, &file->error);
        return file;
    };
    if (!active_loads) return load();
    const std::filesystem::path key = path.lexically_normal();
    // An inner scope takes what its outer scopes have read already.
    for (const SharedXmlLoads* s = active_loads->outer_; s; s = s->outer_) {
        if (const auto it = s->files_.find(key); it != s->files_.end()) return it->second;
    }
    auto& slot = active_loads->files_[key];
    if (!slot) slot = load();
    return slot;
}

namespace {
// Attribute names are short: a plain loop beats a library call here.
bool same_name(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
}  // namespace

pugi::xml_attribute AttributeCursor::find(const char* name) {
    for (pugi::xml_attribute a = next_; a; a = a.next_attribute()) {
        if (same_name(a.name(), name)) {
            next_ = a.next_attribute();
            return a;
        }
    }
    for (pugi::xml_attribute a = element_.first_attribute(); a != next_; a = a.next_attribute()) {
        if (same_name(a.name(), name)) {
            next_ = a.next_attribute();
            return a;
        }
    }
    return {};
}

pugi::xml_node first_node_root(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) return n;
    }
    return {};
}

std::string element_text(pugi::xml_node element) {
    std::string text;
    pugi::xml_node n = element.first_child();
    while (n) {
        switch (n.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                text += n.value();
                break;
            default:
                break;
        }
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != element && !n.next_sibling()) n = n.parent();
        if (n == element) break;
        n = n.next_sibling();
    }
    return text;
}

std::optional<std::string> child_text(pugi::xml_node parent, const char* name) {
    if (!parent) return std::nullopt;
    pugi::xml_node child = parent.child(name);
    if (!child) return std::nullopt;
    return element_text(child);
}

void add_version_comment(pugi::xml_document& doc, std::string_view version_text) {
    const std::string text = "SW_VERSION = " + std::string(version_text);
    doc.append_child(pugi::node_comment).set_value(text.c_str());
}

std::string xml_to_string(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

WriteResult save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path,
                          NewFileAccess access) {
    return write_file_atomic(path, xml_to_string(doc), access);
}

}  // namespace vireon
