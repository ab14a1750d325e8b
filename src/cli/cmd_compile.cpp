#include <ostream>

#include "cli/cli.h"
#include "compiler/bank_files.h"
#include "compiler/compile.h"
#include "core/configuration.h"
#include "core/text_table.h"

namespace vireon::cli {

int cmd_compile(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int code = args.take_variant(error);
    if (!error.empty() || args.words.size() != 1) {
        err << "vireon-cli compile: "
            << (error.empty() ? "expected one configuration folder" : error)
            << "\nUsage: vireon-cli compile [--variant N] DIR\n";
        return kExitUsage;
    }
    const std::filesystem::path conf = args.words[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(conf, ec)) {
        err << "vireon-cli compile: \"" << conf.string() << "\" is not a configuration folder\n";
        return kExitUsage;
    }
    const CompileResult compiled = Compile_Configuration(code, conf, '.');
    if (!compiled.ok()) {
        if (compiled.findings.empty()) {
            err << one_line(compiled.error) << "\n";
        } else {
            // One line per finding, as `vireon-cli check` prints them.
            const TextTable texts;
            err << "Cannot compile: the configuration does not pass its checks.\n";
            for (const FileFinding& f : compiled.findings) {
                err << f.file << ": " << one_line(f.render(texts)) << "\n";
            }
        }
        return kExitFailed;
    }
    const BankWriteResult written = Write_Bank_Files(compiled.banks, Set_Files(conf).bin_dir);
    if (!written.ok()) {
        err << one_line(written.error) << "\n";
        return kExitFailed;
    }
    for (std::size_t i = 0; i < written.written.size(); ++i) {
        out << written.written[i].string() << ": " << compiled.banks[i].bytes.size() << " bytes\n";
    }
    if (compiled.banks.empty()) out << "nothing to compile for variant " << code << "\n";
    return kExitOk;
}

}  // namespace vireon::cli
