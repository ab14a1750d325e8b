#pragma once
// The communication parameter set of one variant and its file ParGen.xml:
// load, save and the lookup of one key that every reader of the file uses.

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/xml_io.h"
#include "editors/pargen_keys.h"

namespace vireon {

// A value for every key of the variant, held as the text the file stores:
// a choice as its decimal index, a flag as "1"/"0", a text as typed.
class ParSet {
  public:
    // The defaults of a configuration without ParGen.xml.
    explicit ParSet(int variant_code);

    int variant() const { return variant_; }
    std::span<const ParKey* const> keys() const { return keys_; }

    bool has(std::string_view key) const { return index(key) >= 0; }
    // The value of a key of the variant; empty text for any other name.
    const std::string& value(std::string_view key) const;
    // Sets a key of the variant; returns false for any other name.
    bool set(std::string_view key, std::string text);

    // A choice index, or nothing when the text is no integer.
    std::optional<int> choice(std::string_view key) const;
    bool flag(std::string_view key) const { return value(key) == "1"; }
    void set_flag(std::string_view key, bool on) { set(key, on ? "1" : "0"); }

    bool operator==(const ParSet& other) const {
        return variant_ == other.variant_ && values_ == other.values_;
    }

  private:
    int index(std::string_view key) const;

    int variant_;
    std::span<const ParKey* const> keys_;
    std::vector<std::string> values_;
};

struct ParLoad {
    XmlLoad status = XmlLoad::Missing;
    std::string error;  // for Malformed: what the XML reader found
    ParSet values;
};

// Reads the variant's keys from `path`. A missing file gives the defaults;
// so does a file that is not well-formed XML, with status Malformed and the
// reader's error. Missing or unreadable keys take their defaults.
ParLoad load_pargen(const std::filesystem::path& path, int variant_code);
// The same over a parsed document (the file exists).
ParSet pargen_from_document(const pugi::xml_document& doc, int variant_code);

// The text of `key` in a ParGen document: the first child element of that
// name under the first node, when that node is an element. Nothing when the
// element or the root is missing.
std::optional<std::string> pargen_lookup(const pugi::xml_document& doc, std::string_view key);

// The whole file: root `Par_Gen`, the variant's keys in order, then the
// "SW_VERSION = " comment.
std::string pargen_document_text(const ParSet& values);
// Writes that text atomically. Values holding control characters other than
// tab are refused (XML cannot carry most of them, and line breaks would not
// come back as typed), so that a saved file always loads to the same values.
WriteResult save_pargen(const ParSet& values, const std::filesystem::path& path);

}  // namespace vireon
