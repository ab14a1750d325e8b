// The language files shipped in data/ against the English one: every English
// text has a translation, with the same leading and trailing blanks (texts are
// joined with numbers and other texts at run time) and the same "&" marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_table.h"

namespace vireon {
namespace {

const std::filesystem::path kDataDir = std::filesystem::path(VIREON_SOURCE_DIR) / "data";

// The entries of one file alone, without the built-in English texts below them.
TextTable file_entries(const std::filesystem::path& file) {
    TextTable table;
    for (int i = 0; i < TextTable::Text_Count; ++i) table.set(i, "");
    EXPECT_TRUE(table.Load_Lng_File(file)) << file;
    return table;
}

std::size_t leading_blanks(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? s.size() : first;
}

std::size_t trailing_blanks(const std::string& s) {
    const auto last = s.find_last_not_of(' ');
    return last == std::string::npos ? s.size() : s.size() - last - 1;
}

std::string join(const std::vector<int>& indices) {
    std::string out;
    for (int i : indices) out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

TEST(ShippedLanguageFiles, TranslateEveryEnglishTextKeepingItsBlanksAndMarks) {
    const TextTable english = file_entries(kDataDir / "English.lng");

    std::vector<std::filesystem::path> translations;
    for (const auto& entry : std::filesystem::directory_iterator(kDataDir)) {
        if (entry.path().extension() == ".lng" && entry.path().filename() != "English.lng")
            translations.push_back(entry.path());
    }
    std::sort(translations.begin(), translations.end());
    ASSERT_TRUE(std::find(translations.begin(), translations.end(), kDataDir / "Italiano.lng") !=
                translations.end());

    for (const auto& file : translations) {
        SCOPED_TRACE(file.filename().string());
        const TextTable translated = file_entries(file);
        std::vector<int> missing, extra, blanks, marks;
        for (int i = 0; i < TextTable::Text_Count; ++i) {
            const std::string& en = english[i];
            const std::string& tr = translated[i];
            if (en.empty()) {
                if (!tr.empty()) extra.push_back(i);
                continue;
            }
            if (tr.empty()) {
                missing.push_back(i);
                continue;
            }
            if (leading_blanks(en) != leading_blanks(tr) ||
                trailing_blanks(en) != trailing_blanks(tr))
                blanks.push_back(i);
            if (std::count(en.begin(), en.end(), '&') != std::count(tr.begin(), tr.end(), '&'))
                marks.push_back(i);
        }
        EXPECT_TRUE(missing.empty()) << "no translation of the English text at " << join(missing);
        EXPECT_TRUE(extra.empty()) << "a text where English has none at " << join(extra);
        EXPECT_TRUE(blanks.empty()) << "leading or trailing blanks differ at " << join(blanks);
        EXPECT_TRUE(marks.empty()) << "the \"&\" marks differ at " << join(marks);
    }
}

}  // namespace
}  // namespace vireon
