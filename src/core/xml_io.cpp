#include "core/xml_io.h"

#include <sstream>

#include "core/xml_check.h"

namespace vireon {

XmlLoad load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc,
                      std::string* error) {
    doc.reset();
    std::string bytes;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || !read_file(path, bytes)) {
        if (error) *error = "cannot read \"" + path.string() + "\"";
        return XmlLoad::Missing;
    }
    const pugi::xml_parse_result r =
        doc.load_buffer(bytes.data(), bytes.size(),
                        pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single);
    if (!r) {
        doc.reset();
        if (error) {
            *error = "\"" + path.filename().string() + "\" is not well-formed XML (" +
                     r.description() + " at byte " + std::to_string(r.offset) + ")";
        }
        return XmlLoad::Malformed;
    }
    // The parser forgives some faults that other XML readers refuse; a file
    // that is not XML must not be read differently here than elsewhere.
    if (const auto fault = xml_well_formedness_fault(bytes)) {
        doc.reset();
        if (error) {
            *error = "\"" + path.filename().string() + "\" is not well-formed XML (" + *fault + ")";
        }
        return XmlLoad::Malformed;
    }
    return XmlLoad::Ok;
}

pugi::xml_node first_node_root(const pugi::xml_document& doc) {
    pugi::xml_node first = doc.first_child();
    return first.type() == pugi::node_element ? first : pugi::xml_node();
}

std::string element_text(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node n : element.children()) {
        switch (n.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                text += n.value();
                break;
            case pugi::node_element:
                text += element_text(n);
                break;
            default:
                break;
        }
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

WriteResult save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path) {
    return write_file_atomic(path, xml_to_string(doc));
}

}  // namespace vireon
