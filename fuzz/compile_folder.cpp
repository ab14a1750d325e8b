// libFuzzer target: the compiler run on a fuzzed configuration folder. The
// first byte chooses the product and whether the folder checks run first; the
// rest is a run of files, each started by a line "@@<n>" where n picks the
// file name among the product's checked files. A compile that succeeds yields the product's banks;
// one that fails says why.
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "core/variants.h"
#include "editors/config_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireon;
    if (size > fuzz::kMaxFolderInput) return 0;
    if (size < 1) return 0;
    std::vector<int> codes;
    for (int code : valid_variant_codes()) {
        if (compiler_supports(code)) codes.push_back(code);
    }
    if (codes.empty()) return 0;
    // The first byte chooses the product; its top values (one of each
    // product, about one input in twelve) run the whole compile with the
    // folder checks first. The rest run the compiler alone, which then also
    // meets values the checks would refuse: the checks have a fuzz program of
    // their own (config_files) and cost most of the time of a checked compile.
    const int code = codes[data[0] % codes.size()];
    const bool checked = data[0] >= 256 - codes.size();
    const std::vector<const CheckedFile*> files = checked_files_of(code);
    const std::filesystem::path dir = fuzz::fresh_folder("compile");
    const std::string_view text = fuzz::as_text(data + 1, size - 1);
    std::size_t at = text.find("@@");
    while (at != std::string_view::npos && !files.empty()) {
        const std::size_t line_end = text.find('\n', at);
        if (line_end == std::string_view::npos) break;
        const std::size_t next = text.find("\n@@", line_end);
        const std::string_view body =
            text.substr(line_end + 1, next == std::string_view::npos ? std::string_view::npos
                                                                     : next - line_end - 1);
        unsigned pick = 0;
        for (char c : text.substr(at + 2, line_end - at - 2)) {
            if (c >= '0' && c <= '9') pick = (pick * 10 + unsigned(c - '0')) % 1000;
        }
        fuzz::put_file(dir / std::string(files[pick % files.size()]->file), body);
        at = next == std::string_view::npos ? next : next + 1;
    }
    const CompileResult result =
        checked ? Compile_Configuration(code, dir) : Compile_Images(code, dir);
    // Only the products without an image of their own compile to no bank.
    const int base = base_variant(code);
    if (result.ok() && result.banks.empty() && base != 7 && base != 8) std::abort();
    if (!result.ok() && result.error.empty()) std::abort();
    return 0;
}
