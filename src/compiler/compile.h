#pragma once
// The image compiler: a pure function from a configuration folder to the
// bytes of its bank files. Writing them is a separate step.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vireon {

constexpr std::size_t kImageBufferBytes = 131072;
constexpr std::size_t kSecondBufferBytes = 200000;

struct BankImage {
    std::string file;  // "bank.bin", "bank1.bin", "bank2.bin"
    std::vector<std::uint8_t> bytes;
};

struct CompileResult {
    std::vector<BankImage> banks;  // empty for products that compile nothing
    std::string error;             // why the compile stopped; empty on success
    bool ok() const { return error.empty(); }
};

// Compiles the configuration in `conf_path` for `variant`. Missing files
// mean defaults; a file that is not XML, a table larger than the device's
// and a value the device cannot hold stop the compile with a clear error.
CompileResult Compile_Configuration(int variant, const std::filesystem::path& conf_path,
                                    char decimal_separator = ',');

// Whether the compiler knows every section of the variant's image.
bool compiler_supports(int variant);

}  // namespace vireon
