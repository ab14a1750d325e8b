#pragma once
// The image compiler: a pure function from a configuration folder to the
// bytes of its bank files. Writing them is a separate step.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editors/config_check.h"

namespace vireon {

class TextTable;

constexpr std::size_t kImageBufferBytes = 131072;
constexpr std::size_t kSecondBufferBytes = 200000;

struct BankImage {
    std::string file;  // "bank.bin", "bank1.bin", "bank2.bin"
    std::vector<std::uint8_t> bytes;
};

struct CompileResult {
    std::vector<BankImage> banks;  // empty for products that compile nothing
    std::string error;             // why the compile stopped, in English; empty on success
    // The files whose checks failed; the compile stopped before reading any.
    std::vector<FileFinding> findings;
    bool ok() const { return error.empty(); }
    // Why the compile stopped, the check messages in the language of `texts`.
    std::string message(const TextTable& texts) const;
};

// Compiles the configuration in `conf_path` for `variant`. First every check
// of the folder runs (check_configuration, as `vireon-cli check` does): any
// failure stops the compile with its messages, so nothing reaches an image
// that the checks refuse. Missing files mean defaults; a file that is there
// but cannot be used, a table larger than the device's and a value the
// device cannot hold stop the compile with a clear error.
CompileResult Compile_Configuration(int variant, const std::filesystem::path& conf_path,
                                    char decimal_separator = ',');

// The compile alone, without the folder checks: how the compiler itself
// reads and lays out a folder, also values the checks would refuse. Only
// for the compiler's own tests and tools; everything that faces the user
// goes through Compile_Configuration.
CompileResult Compile_Images(int variant, const std::filesystem::path& conf_path,
                             char decimal_separator = ',');

// Whether the compiler knows every section of the variant's image.
bool compiler_supports(int variant);

}  // namespace vireon
