#include <filesystem>
#include <ostream>

#include "cli/cli.h"
#include "core/atomic_file.h"
#include "core/configuration.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "editors/config_check.h"
#include "editors/table_catalogue.h"
#include "editors/table_csv.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "vireon-cli table list [--variant N]\n"
    "       vireon-cli table export [--variant N] [--semicolon] --conf DIR TABLE FILE.csv\n"
    "       vireon-cli table import [--variant N] [--append] --conf DIR TABLE FILE.csv";

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli table: " << problem << "\nUsage: " << kUsage << "\n";
    return kExitUsage;
}

}  // namespace

int cmd_table(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int code = args.take_variant(error);
    const auto conf = args.take_option("conf", error);
    const bool append = args.take_flag("append");
    const bool semicolon = args.take_flag("semicolon");
    if (!error.empty()) return usage(err, error);
    if (args.words.empty()) return usage(err, "list, export or import is missing");
    const std::string action = args.words[0];
    const std::vector<std::string> names = product_table_names(code);
    if (action == "list") {
        if (args.words.size() > 1) return usage(err, "unexpected argument " + args.words[1]);
        for (const std::string& n : names) out << n << "\n";
        return kExitOk;
    }
    if (action != "export" && action != "import") return usage(err, "unknown action " + action);
    if (!conf) return usage(err, "the configuration folder (--conf DIR) is missing");
    if (args.words.size() < 3) return usage(err, "TABLE and FILE.csv are needed");
    if (args.words.size() > 3) return usage(err, "unexpected argument " + args.words[3]);
    std::error_code ec;
    const fs::path dir = *conf;
    if (!fs::is_directory(dir, ec)) return usage(err, "not a folder: " + dir.string());
    const std::string& name = args.words[1];
    const fs::path csv_path = args.words[2];
    const auto table = open_table_file(code, Set_Files(dir), name);
    if (!table) {
        return usage(err, "variant " + std::to_string(code) + " has no table \"" + name +
                              "\" (see vireon-cli table list)");
    }
    const TextTable texts;
    const TableLoad loaded = table->load();
    const std::string file_name = table->path().filename().string();
    // Rows past the table are the window's to report; the load errors are
    // printed as the check prints them.
    if (loaded.file == XmlLoad::Malformed || loaded.stopped()) {
        const FileFinding finding{file_name, *load_outcome(loaded, file_name)};
        err << file_name << ": " << one_line(finding.render(texts)) << "\n";
        return kExitFailed;
    }
    if (action == "export") {
        const std::string csv =
            write_table_csv(table->schema(), table->grid(), texts, semicolon ? ';' : ',');
        const WriteResult written = write_file_atomic(csv_path, csv);
        if (!written) {
            err << one_line(written.error) << "\n";
            return kExitFailed;
        }
        return kExitOk;
    }
    std::string bytes;
    const ReadResult read = read_regular_file(csv_path, bytes, kMaxCsvFileBytes);
    if (!read.ok()) {
        err << csv_path.string() << ": "
            << one_line(read.reason.empty() ? "cannot be read" : read.reason) << "\n";
        return kExitFailed;
    }
    const CsvRows rows = read_table_csv(table->schema(), bytes, texts);
    if (!rows.ok()) {
        err << csv_path.string() << ": " << one_line(rows.error->render(texts)) << "\n";
        return kExitFailed;
    }
    const CsvMode mode = append ? CsvMode::Append : CsvMode::Replace;
    const CsvPlacement place = place_table_csv(table->schema(), table->grid(), rows, mode);
    if (place.error) {
        err << csv_path.string() << ": " << one_line(place.error->render(texts)) << "\n";
        return kExitFailed;
    }
    apply_table_csv(table->schema(), table->grid(), rows, place, mode);
    // The table as the window's OK would find it: a failing check writes
    // nothing.
    if (const std::optional<Message> fault = table->check()) {
        err << file_name << ": " << one_line(fault->render(texts)) << "\nNothing was written.\n";
        return kExitFailed;
    }
    const RowsLeftOut left_out = rows_left_out(table->schema(), table->grid());
    if (left_out.any()) {
        err << file_name << ": "
            << one_line(rows_left_out_question(table->schema(), left_out).render(texts))
            << "\nNothing was written.\n";
        return kExitFailed;
    }
    const WriteResult written = table->save();
    if (!written) {
        err << one_line(written.error) << "\n";
        return kExitFailed;
    }
    out << rows.rows.size() << (rows.rows.size() == 1 ? " row" : " rows") << " imported into "
        << name << " (rows " << place.first << " to " << place.last << ")\n";
    return kExitOk;
}

}  // namespace vireon::cli
