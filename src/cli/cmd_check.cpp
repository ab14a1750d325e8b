#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/cli.h"
#include "core/message.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "editors/config_check.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli check: " << problem
        << "\nUsage: vireon-cli check [--variant N] [--strict] DIR\n";
    return kExitUsage;
}

}  // namespace

int cmd_check(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const bool strict = args.take_flag("strict");
    const int code = args.take_variant(error);
    if (!error.empty()) return usage(err, error);
    const fs::path dir = args.take_folder(error);
    if (!error.empty()) return usage(err, error);

    const TextTable texts;
    const auto findings = check_configuration(code, dir, CheckFindings::ErrorsAndWarnings);
    bool errors = false, warnings = false;
    for (const FileFinding& f : findings) {
        if (f.severity == Severity::Warning) continue;
        errors = true;
        out << f.file << ": " << one_line(f.render(texts)) << "\n";
    }
    // Warnings after the errors: the configuration may be meant that way.
    for (const FileFinding& f : findings) {
        if (f.severity != Severity::Warning) continue;
        warnings = true;
        out << "WARNING " << f.file << ": " << one_line(f.render(texts)) << "\n";
    }
    return errors || (strict && warnings) ? kExitFailed : kExitOk;
}

}  // namespace vireon::cli
