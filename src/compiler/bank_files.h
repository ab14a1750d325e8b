#pragma once
// Stores the compiled images as bank files in the configuration's `bin`
// folder, each replacing its older file whole.

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "core/atomic_file.h"

namespace vireon {

struct BankWriteResult {
    std::vector<std::filesystem::path> written;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

// Creates `bin_dir` when it is missing. Writes every bank in order; stops at
// the first failure and reports it.
BankWriteResult Write_Bank_Files(const std::vector<BankImage>& banks,
                                 const std::filesystem::path& bin_dir);

}  // namespace vireon
