#pragma once
// The language files the options window offers, six to a page.

#include <filesystem>
#include <string>
#include <vector>

namespace vireon {

// The "*.lng" files of the folder that the program may use: regular files
// that are not read-only (folders and read-only files are left out), sorted
// by name ignoring case.
std::vector<std::string> list_language_files(const std::filesystem::path& dir);

constexpr int kLanguageSlots = 6;

// Pages of six slots; at least one page.
inline int language_pages(int files) {
    return files == 0 ? 1 : (files + 5) / 6;
}

}  // namespace vireon
