#pragma once
// The table of every user-visible text, addressed by a fixed index, and the
// language files that override it.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace vireon {

class TextTable {
  public:
    static constexpr int Text_Count = 1900;

    TextTable();  // filled with the English texts

    // Clears the table and fills it with the built-in English texts.
    void Load_Default_Texts();
    // Overlays the entries of one language file. A file that cannot be read
    // leaves the table as it is; returns false then.
    bool Load_Lng_File(const std::filesystem::path& path);
    // The same over the file's raw bytes (any supported encoding).
    void load_lng_bytes(std::string_view bytes);

    const std::string& get(int index) const;
    const std::string& operator[](int index) const { return get(index); }
    void set(int index, std::string text);

  private:
    std::array<std::string, Text_Count> entries_;
};

// The built-in English texts, read once per process: for messages that are
// rendered without the user's language (the compiler's, the CLI's).
const TextTable& english_texts();

// Turns a text file's bytes into UTF-8: a byte-order mark selects UTF-8 or
// UTF-16 (either order); without one, valid UTF-8 stays UTF-8 and anything
// else is read as Windows-1252.
std::string decode_text_file(std::string_view bytes);

// The built-in English language file.
std::string_view english_lng_bytes();

// `Set_Language`: English texts, then the file of `lang_name` in
// `language_dir`; without it the name becomes "English" and English.lng is
// applied when present.
void Set_Language(TextTable& table, const std::filesystem::path& language_dir,
                  std::string& lang_name);

}  // namespace vireon
