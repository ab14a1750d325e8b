#include "compiler/bank_files.h"

#include <string_view>

namespace vireon {

BankWriteResult Write_Bank_Files(const std::vector<BankImage>& banks,
                                 const std::filesystem::path& bin_dir) {
    BankWriteResult result;
    if (banks.empty()) return result;
    std::error_code ec;
    if (!std::filesystem::is_directory(bin_dir, ec)) {
        std::filesystem::create_directory(bin_dir, ec);
        if (ec || !std::filesystem::is_directory(bin_dir)) {
            result.error = "Cannot create the folder \"" + bin_dir.string() +
                           "\" for the bank files" + (ec ? " (" + ec.message() + ")" : "") + ".";
            return result;
        }
    }
    for (const BankImage& bank : banks) {
        const auto path = bin_dir / bank.file;
        const WriteResult w = write_file_atomic(
            path,
            std::string_view(reinterpret_cast<const char*>(bank.bytes.data()), bank.bytes.size()));
        if (!w.ok) {
            result.error = w.error;
            return result;
        }
        result.written.push_back(path);
    }
    return result;
}

}  // namespace vireon
