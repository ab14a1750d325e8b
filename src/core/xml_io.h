#pragma once
// Shared shape of the program's XML files: no declaration, the root element
// first, the "SW_VERSION = " comment at document level. Every reader of the
// program loads its documents through here, so each gets the same rules: a
// file that is there but cannot be used is reported, never taken as absent;
// no file larger than kMaxXmlFileBytes is read; every document is parsed once
// and walked without recursion, so no depth of nesting can crash a reader.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "core/atomic_file.h"

namespace vireon {

// Missing: nothing is there (a missing file means defaults or an empty
// table). Malformed: a file is there but cannot be used: not readable (a
// folder, a FIFO, a link to nothing, no permission), larger than
// kMaxXmlFileBytes, or not well-formed XML; `error` says which.
enum class XmlLoad { Ok, Missing, Malformed };

// Far above the largest configuration (a full table is well below 1 MB).
constexpr std::uintmax_t kMaxXmlFileBytes = std::uintmax_t(64) << 20;

// Loads `path` into `doc`. Anything but Ok leaves `doc` empty.
XmlLoad load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc,
                      std::string* error = nullptr);

// A file as load_xml_shared gives it: the outcome of its load and, when Ok,
// its document.
struct XmlFile {
    XmlLoad status = XmlLoad::Missing;
    std::string error;
    pugi::xml_document doc;
};

// load_xml_file for readers that only read the document. While a
// SharedXmlLoads lives on the calling thread, each file is read, checked and
// parsed once and every later load of the same path gets that same file.
std::shared_ptr<const XmlFile> load_xml_shared(const std::filesystem::path& path);

// The compile holds one, so that the folder check and the compiler read each
// document once; nothing may change the folder meanwhile. Scopes nest: an
// inner scope gets the files its outer scopes have read, and keeps the ones
// it reads first until it ends.
class SharedXmlLoads {
  public:
    SharedXmlLoads();
    ~SharedXmlLoads();
    SharedXmlLoads(const SharedXmlLoads&) = delete;
    SharedXmlLoads& operator=(const SharedXmlLoads&) = delete;

  private:
    friend std::shared_ptr<const XmlFile> load_xml_shared(const std::filesystem::path& path);
    SharedXmlLoads* outer_;
    std::map<std::filesystem::path, std::shared_ptr<const XmlFile>> files_;
};

// The same for a document in memory; `fault` says what is not well-formed.
XmlLoad parse_xml(std::string_view bytes, pugi::xml_document& doc, std::string& fault);

// The root: the document's first element, after any comment, processing
// instruction or declaration before it; a null node when there is none.
pugi::xml_node first_node_root(const pugi::xml_document& doc);

// Looks up attributes of one element by name; fastest when they are asked
// for in the order they are written, as rows of a table are. The documents
// read here have unique attribute names, so the order of search never
// changes which attribute is found.
class AttributeCursor {
  public:
    explicit AttributeCursor(pugi::xml_node element)
        : element_(element), next_(element.first_attribute()) {}

    pugi::xml_attribute find(const char* name);
    // The value, or "" when the attribute is missing.
    const char* value(const char* name) { return find(name).value(); }

  private:
    pugi::xml_node element_;
    pugi::xml_attribute next_;
};

// The element's text as the document gives it: every text and CDATA piece of
// its content in document order, so a comment inside a value does not cut it.
std::string element_text(pugi::xml_node element);

// Text of the first child element of that name, or nullopt when it is missing.
std::optional<std::string> child_text(pugi::xml_node parent, const char* name);

// Adds the "SW_VERSION = <version>" comment after the root.
void add_version_comment(pugi::xml_document& doc, std::string_view version_text);

std::string xml_to_string(const pugi::xml_document& doc);
WriteResult save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path,
                          NewFileAccess access = NewFileAccess::Shared);

}  // namespace vireon
