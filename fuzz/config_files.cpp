// libFuzzer target: any bytes as one configuration file of a folder
// (ParGen.xml, every table file, M_Bus.xml, the DeviceNet and DMX files),
// loaded and checked as the main window's check and `vireon-cli check` do.
// The first line names the file and, after a space, picks the product among
// those that have it; a name that is no checked file picks one by its first
// byte. The rest is the file's content.
#include <string>
#include <vector>

#include "core/variants.h"
#include "editors/config_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireon;
    if (size > fuzz::kMaxFolderInput) return 0;
    const std::string_view input = fuzz::as_text(data, size);
    const std::size_t line_end = input.find('\n');
    if (line_end == std::string_view::npos || line_end == 0) return 0;
    const std::string_view line = input.substr(0, line_end);
    const std::string_view name = line.substr(0, line.find(' '));
    unsigned pick = 0;
    if (line.size() > name.size()) {
        for (char c : line.substr(name.size() + 1))
            pick = pick * 31 + static_cast<unsigned char>(c);
    }
    const auto& files = checked_files();
    const CheckedFile* checked = &files[static_cast<unsigned char>(line[0]) % files.size()];
    for (const CheckedFile& f : files) {
        if (f.file == name) checked = &f;
    }
    std::vector<int> codes;
    for (int code : valid_variant_codes()) {
        if (!checked->applies || checked->applies(code)) codes.push_back(code);
    }
    if (codes.empty()) return 0;
    const int code = codes[pick % codes.size()];
    const std::filesystem::path dir = fuzz::fresh_folder("conf");
    const std::filesystem::path file = dir / std::string(checked->file);
    fuzz::put_file(file, input.substr(line_end + 1));
    (void)checked->run(file, code);
    return 0;
}
