#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file in the target's folder, which then replaces the target, so
// a crash or a full disk never leaves a half-written file.

#include <filesystem>
#include <string>
#include <string_view>

namespace vireon {

struct WriteResult {
    bool ok = true;
    std::string error;  // what went wrong, for the user; empty on success
    explicit operator bool() const { return ok; }
};

WriteResult write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file; false when it cannot be read.
bool read_file(const std::filesystem::path& path, std::string& bytes);

}  // namespace vireon
