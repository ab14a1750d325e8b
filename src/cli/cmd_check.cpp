#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/cli.h"
#include "core/message.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "editors/knx_access.h"
#include "editors/pargen.h"
#include "editors/pargen_check.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;

// What loading and checking one file found, as its window would.
struct CheckOutcome {
    std::optional<Message> failure;  // the message of the first failing rule
    int load_error_row = 0;          // > 0: the load stopped at this table row
    std::string unreadable;          // the file is no well-formed XML: the reader's error
};

// One configuration file that `check` covers: the main-window step that edits
// it, its name in the configuration folder, the variants it belongs to
// (nullptr: every variant that has the step) and its load-and-check.
struct CheckedFile {
    StepButton step;
    std::string_view file;
    bool (*applies)(int variant);
    CheckOutcome (*run)(const fs::path& file, int variant);
};

CheckOutcome check_pargen(const fs::path& file, int variant) {
    const ParLoad loaded = load_pargen(file, variant);
    if (loaded.status == XmlLoad::Malformed) return {std::nullopt, 0, loaded.error};
    return {Controllo_Dati(loaded.values), 0, ""};
}

CheckOutcome check_knx_access(const fs::path& file, int variant) {
    KnxAccessTable table(variant,
                         knx_sizes_from_pargen(variant, file.parent_path() / "ParGen.xml"));
    const TableLoad loaded = table.load(file);
    if (loaded.file == XmlLoad::Malformed) return {std::nullopt, 0, loaded.file_error};
    if (loaded.stopped()) return {std::nullopt, loaded.stopped_row, ""};
    // Either decimal separator is accepted in the factor whatever this one is.
    return {table.check('.'), 0, ""};
}

// Every checked file. The order of the output follows the steps of the
// variant's main window, so a new table joins with one line here.
const std::vector<CheckedFile>& checked_files() {
    static const std::vector<CheckedFile> list{
        {StepButton::Prm_Gen, "ParGen.xml", nullptr, check_pargen},
        {StepButton::KNX_Access, "KNX_SetAccess.xml", nullptr, check_knx_access},
    };
    return list;
}

// The files of a variant in the order of its main-window steps.
std::vector<const CheckedFile*> files_of(int variant_code) {
    std::vector<const CheckedFile*> files;
    for (const auto& row : variant(variant_code).rows) {
        for (StepButton step : row) {
            for (const CheckedFile& f : checked_files()) {
                if (f.step == step && (!f.applies || f.applies(variant_code))) files.push_back(&f);
            }
        }
    }
    return files;
}

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli check: " << problem << "\nUsage: vireon-cli check [--variant N] DIR\n";
    return kExitUsage;
}

}  // namespace

int cmd_check(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int code = args.take_variant(error);
    if (!error.empty()) return usage(err, error);
    if (args.words.empty()) return usage(err, "the configuration folder is missing");
    if (args.words.size() > 1) return usage(err, "unexpected argument " + args.words[1]);
    const fs::path dir = args.words[0];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return usage(err, "not a folder: " + dir.string());

    const TextTable texts;
    bool failed = false;
    for (const CheckedFile* f : files_of(code)) {
        const CheckOutcome outcome = f->run(dir / f->file, code);
        std::string line;
        if (outcome.load_error_row > 0) {
            line = "LOAD ERROR row " + std::to_string(outcome.load_error_row);
        } else if (!outcome.unreadable.empty()) {
            line = outcome.unreadable;
        } else if (outcome.failure) {
            line = outcome.failure->render(texts);
        } else {
            continue;
        }
        out << f->file << ": " << line << "\n";
        failed = true;
    }
    return failed ? kExitFailed : kExitOk;
}

}  // namespace vireon::cli
