#include <filesystem>
#include <ostream>

#include "cli/cli.h"
#include "core/configuration.h"
#include "core/numbers.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "editors/config_check.h"
#include "editors/ga_import.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "vireon-cli import-ga [--variant N] --conf DIR FILE [--start-position N | --after-last-row] "
    "[--direction read|write] [--all | --range M | --range M/m]";

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli import-ga: " << problem << "\nUsage: " << kUsage << "\n";
    return kExitUsage;
}

}  // namespace

int cmd_import_ga(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int code = args.take_variant(error);
    if (!error.empty()) return usage(err, error);
    const auto conf = args.take_option("conf", error);
    const auto start_text = args.take_option("start-position", error);
    const auto direction = args.take_option("direction", error);
    const auto range = args.take_option("range", error);
    const bool all = args.take_flag("all");
    const bool after_last_row = args.take_flag("after-last-row");
    if (!error.empty()) return usage(err, error);
    if (!conf) return usage(err, "the configuration folder (--conf DIR) is missing");
    if (args.words.empty()) return usage(err, "the group address file is missing");
    if (args.words.size() > 1) return usage(err, "unexpected argument " + args.words[1]);
    if (all && range) return usage(err, "--all and --range exclude each other");
    if (after_last_row && start_text)
        return usage(err, "--start-position and --after-last-row exclude each other");
    if (direction && to_upper_ascii(*direction) != "READ" && to_upper_ascii(*direction) != "WRITE")
        return usage(err, "--direction is read or write, not " + *direction);
    std::error_code ec;
    const fs::path dir = *conf;
    if (!fs::is_directory(dir, ec)) return usage(err, "not a folder: " + dir.string());
    if (code == 14 || code == 1014)
        return usage(err, "variant " + std::to_string(code) + " has no KNX access table");

    const TextTable texts;
    const ConfigurationFiles files = Set_Files(dir);
    KnxAccessTable table(code, knx_sizes_from_pargen(code, files.FileName_ParGen));
    ImportOptions options;
    if (start_text) {
        const auto start = parse_int(*start_text);
        if (!start || *start < 0 || *start >= table.sizes.Max_Num_Byte) {
            return usage(err, "--start-position must be between 0 and " +
                                  std::to_string(table.sizes.Max_Num_Byte - 1));
        }
        options.start_position = *start;
    }
    options.after_last_row = after_last_row;
    if (direction) options.direction = to_upper_ascii(*direction) == "READ" ? "Read" : "Write";

    const GroupAddressExport exported = read_group_address_export(args.words[0]);
    if (!exported.ok()) {
        err << one_line(Message(ga_text::FileError).literal(exported.error).render(texts)) << "\n";
        return kExitFailed;
    }
    for (const Message& m : exported.problems)
        err << args.words[0] << ": " << one_line(m.render(texts)) << "\n";

    std::vector<GroupAddressEntry> chosen = exported.addresses;
    if (range) {
        auto in_range = addresses_in_range(exported.addresses, *range);
        if (!in_range) return usage(err, "--range is a main group M or a middle group M/m");
        chosen = std::move(*in_range);
    }

    // The rows already there must load whole: a save would otherwise drop
    // what the load could not read.
    const std::string file_name = files.FileName_KNX_SetAccess.filename().string();
    const TableLoad loaded = table.load(files.FileName_KNX_SetAccess);
    if (auto outcome = load_outcome(loaded, file_name)) {
        const FileFinding finding{file_name, std::move(*outcome)};
        err << file_name << ": " << one_line(finding.render(texts)) << "\nNothing was imported.\n";
        return kExitFailed;
    }

    if (const auto blocked = import_blocked(table)) {
        err << file_name << ": " << one_line(blocked->render(texts)) << "\nNothing was imported.\n";
        return kExitFailed;
    }
    const ImportPlan plan = plan_import(table, chosen, options);
    for (const Message& m : plan.notes) out << one_line(m.render(texts)) << "\n";
    if (!plan.rows.empty()) {
        apply_import(table, plan);
        const WriteResult written =
            table.save(files.FileName_KNX_SetAccess, variant(code).version_text);
        if (!written) {
            err << one_line(written.error) << "\n";
            return kExitFailed;
        }
    }
    out << one_line(
        Message(ga_text::Imported).literal(std::to_string(plan.rows.size())).render(texts));
    if (!plan.rows.empty()) {
        out << " (" << file_name << " rows " << plan.rows.front().row << " to "
            << plan.rows.back().row << ")";
    }
    out << "\n";

    // The check every compile runs: what the user still has to complete.
    const auto findings = check_configuration(code, dir);
    for (const FileFinding& f : findings)
        out << f.file << ": " << one_line(f.render(texts)) << "\n";
    return findings.empty() ? kExitOk : kExitFailed;
}

}  // namespace vireon::cli
