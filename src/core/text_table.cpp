#include "core/text_table.h"

#include <stdexcept>

#include "core/atomic_file.h"
#include "core/numbers.h"
#include "core/utf8.h"

namespace vireon::embedded {
extern const unsigned char english_lng[];
extern const std::size_t english_lng_size;
}  // namespace vireon::embedded

namespace vireon {
namespace {

constexpr std::string_view kPilcrow = "\xC2\xB6";  // "¶" in UTF-8

// Windows-1252 bytes 0x80 to 0x9F; the rest of the page equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string from_cp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (unsigned char c : s) {
        if (c >= 0x80 && c < 0xA0) {
            append_utf8(out, kCp1252High[c - 0x80]);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

// Text that says it is UTF-8 (by its mark) but holds bytes that are not: the
// valid sequences stay, every other byte is read as Windows-1252, as in a
// file without the mark.
std::string from_marked_utf8(std::string_view s) {
    if (is_valid_utf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence(s, i, cp);
        if (n == 0) {
            out += from_cp1252(s.substr(i, 1));
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string from_utf16(std::string_view s, bool big_endian) {
    std::string out;
    out.reserve(s.size());
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        return big_endian ? static_cast<char16_t>(a << 8 | b) : static_cast<char16_t>(b << 8 | a);
    };
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < s.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

// One line of a language file: the eight steps of the loader.
void apply_line(TextTable& table, std::string_view raw) {
    std::string_view line = trim(raw);
    if (!line.starts_with("STR")) return;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    // The index runs from the fourth character to the one before the
    // character that precedes "=" (normally the separating blank).
    if (eq < 4) return;
    const std::string_view index_text = trim(line.substr(3, eq - 4));
    const auto index = parse_int(index_text);
    if (!index || *index < 0 || *index >= TextTable::Text_Count) return;
    std::string_view value = trim(line.substr(eq + 1));
    if (value.empty()) return;
    if (auto c = value.find("/#/"); c != std::string_view::npos) {
        value = trim(value.substr(0, c));
        if (value.empty()) return;
    }
    if (value.starts_with(kPilcrow)) value.remove_prefix(kPilcrow.size());
    if (auto p = value.find(kPilcrow); p != std::string_view::npos) value = value.substr(0, p);
    table.set(*index, std::string(value));
}

}  // namespace

std::string decode_text_file(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return from_marked_utf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return from_utf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return from_utf16(bytes.substr(2), true);
    if (is_valid_utf8(bytes)) return std::string(bytes);
    return from_cp1252(bytes);
}

std::string_view english_lng_bytes() {
    return {reinterpret_cast<const char*>(embedded::english_lng), embedded::english_lng_size};
}

TextTable::TextTable() {
    Load_Default_Texts();
}

const TextTable& english_texts() {
    static const TextTable texts;
    return texts;
}

void TextTable::Load_Default_Texts() {
    for (auto& e : entries_) e.clear();
    load_lng_bytes(english_lng_bytes());
}

void TextTable::load_lng_bytes(std::string_view bytes) {
    const std::string text = decode_text_file(bytes);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t nl = rest.find_first_of("\r\n");
        apply_line(*this, rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
}

bool TextTable::Load_Lng_File(const std::filesystem::path& path) {
    // Far beyond any language file (the shipped ones are below 200 KB).
    constexpr std::uintmax_t kMaxLanguageFileBytes = std::uintmax_t(16) << 20;
    std::string bytes;
    if (read_regular_file(path, bytes, kMaxLanguageFileBytes).status != ReadStatus::Ok)
        return false;
    load_lng_bytes(bytes);
    return true;
}

const std::string& TextTable::get(int index) const {
    if (index < 0 || index >= Text_Count) {
        throw std::out_of_range("text index " + std::to_string(index));
    }
    return entries_[static_cast<std::size_t>(index)];
}

void TextTable::set(int index, std::string text) {
    if (index < 0 || index >= Text_Count) {
        throw std::out_of_range("text index " + std::to_string(index));
    }
    entries_[static_cast<std::size_t>(index)] = std::move(text);
}

void Set_Language(TextTable& table, const std::filesystem::path& language_dir,
                  std::string& lang_name) {
    table.Load_Default_Texts();
    std::error_code ec;
    const auto file = language_dir / (lang_name + ".lng");
    if (!lang_name.empty() && std::filesystem::is_regular_file(file, ec)) {
        table.Load_Lng_File(file);
        return;
    }
    lang_name = "English";
    const auto english = language_dir / "English.lng";
    if (std::filesystem::is_regular_file(english, ec)) table.Load_Lng_File(english);
}

}  // namespace vireon
