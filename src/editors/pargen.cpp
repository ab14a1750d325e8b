#include "editors/pargen.h"

#include "core/child_index.h"
#include "core/numbers.h"
#include "core/variants.h"

namespace vireon {

ParSet::ParSet(int variant_code) : variant_(variant_code), keys_(variant_keys(variant_code)) {
    values_.reserve(keys_.size());
    for (const ParKey* k : keys_) values_.push_back(k->fallback_without_file.value_or(k->fallback));
}

int ParSet::index(std::string_view key) const {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i]->name == key) return static_cast<int>(i);
    }
    return -1;
}

const std::string& ParSet::value(std::string_view key) const {
    static const std::string none;
    const int i = index(key);
    return i < 0 ? none : values_[std::size_t(i)];
}

bool ParSet::set(std::string_view key, std::string text) {
    const int i = index(key);
    if (i < 0) return false;
    values_[std::size_t(i)] = std::move(text);
    return true;
}

std::optional<int> ParSet::choice(std::string_view key) const {
    return parse_int(value(key));
}

std::optional<std::string> pargen_lookup(const pugi::xml_document& doc, std::string_view key) {
    const std::string name(key);
    return child_text(first_node_root(doc), name.c_str());
}

namespace {

// The value of one key read from a present file, by its form.
std::string read_value(const ParKey& key, const std::optional<std::string>& stored) {
    if (key.fixed || !stored) {
        return key.form == ParForm::Flag ? std::string("0") : key.fallback;
    }
    switch (key.form) {
        case ParForm::Choice:
            if (auto index = parse_int(*stored)) return std::to_string(*index);
            return key.fallback;
        case ParForm::Flag:
            return *stored == "1" ? "1" : "0";
        case ParForm::Text:
            break;
    }
    return *stored;
}

bool has_control_character(std::string_view text) {
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

ParSet pargen_from_document(const pugi::xml_document& doc, int variant_code) {
    ParSet set(variant_code);
    const ChildIndex keys(first_node_root(doc));
    for (const ParKey* k : set.keys()) set.set(k->name, read_value(*k, keys.text(k->name)));
    return set;
}

ParLoad load_pargen(const std::filesystem::path& path, int variant_code) {
    const auto file = load_xml_shared(path);
    if (file->status == XmlLoad::Ok)
        return {file->status, "", pargen_from_document(file->doc, variant_code)};
    return {file->status, file->status == XmlLoad::Missing ? std::string() : file->error,
            ParSet(variant_code)};
}

std::string pargen_document_text(const ParSet& values) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Par_Gen");
    for (const ParKey* k : values.keys()) {
        root.append_child(k->name.c_str()).text().set(values.value(k->name).c_str());
    }
    const VariantInfo* info = find_variant(values.variant());
    add_version_comment(doc, info ? info->version_text : std::string_view());
    return xml_to_string(doc);
}

WriteResult save_pargen(const ParSet& values, const std::filesystem::path& path) {
    for (const ParKey* k : values.keys()) {
        if (has_control_character(values.value(k->name))) {
            return {false, "Cannot write \"" + path.string() + "\": the value of " + k->name +
                               " contains a control character"};
        }
    }
    return write_file_atomic(path, pargen_document_text(values));
}

}  // namespace vireon
