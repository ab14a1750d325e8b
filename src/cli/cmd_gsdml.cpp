#include <chrono>
#include <ostream>

#include "cli/cli.h"
#include "core/text_table.h"
#include "descriptors/gsdml.h"
#include "editors/pargen.h"
#include "editors/pargen_check.h"

namespace vireon::cli {
namespace {

namespace fs = std::filesystem;

int usage(std::ostream& err, const std::string& problem) {
    err << "vireon-cli gsdml: " << problem
        << "\nUsage: vireon-cli gsdml [--variant 12|1012] DIR [--user-part TEXT] "
           "[--date YYYYMMDD] [-o FOLDER]\n";
    return kExitUsage;
}

}  // namespace

int cmd_gsdml(Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int code = args.take_variant(error);
    const auto user_part = args.take_option("user-part", error);
    const auto date = args.take_option("date", error);
    const auto output = args.take_output(error);
    if (!error.empty()) return usage(err, error);
    if (!has_gsdml(code))
        return usage(err, "variant " + std::to_string(code) + " writes no GSDML file");
    if (args.words.size() != 1) return usage(err, "expected one configuration folder");
    const fs::path dir = args.words[0];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return usage(err, "not a folder: " + dir.string());

    int year = 0, month = 0, day = 0;
    if (date) {
        const bool digits =
            date->size() == 8 && date->find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            year = std::stoi(date->substr(0, 4));
            month = std::stoi(date->substr(4, 2));
            day = std::stoi(date->substr(6, 2));
        }
        const std::chrono::year_month_day ymd{std::chrono::year(year),
                                              std::chrono::month(unsigned(month)),
                                              std::chrono::day(unsigned(day))};
        if (!digits || !ymd.ok()) return usage(err, "not a date YYYYMMDD: " + *date);
    } else {
        const std::chrono::year_month_day today{
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        year = int(today.year());
        month = int(unsigned(today.month()));
        day = int(unsigned(today.day()));
    }
    const auto name = compose_gsdml_name(code, user_part.value_or(""), year, month, day);
    if (!name) return usage(err, "the user part would make an unsafe file name");
    const fs::path folder = output ? fs::path(*output) : dir;
    const fs::path target = folder / *name;
    // The same checks of the communication parameters as the window's OK:
    // a description of values the gateway refuses would mislead the controller.
    const fs::path pargen = dir / "ParGen.xml";
    const ParLoad loaded = load_pargen(pargen, code);
    if (loaded.status == XmlLoad::Malformed) {
        err << "ParGen.xml: LOAD ERROR row 0: " << one_line(loaded.error) << "\n";
        return kExitFailed;
    }
    if (loaded.status == XmlLoad::Ok) {
        if (const auto m = Controllo_Dati(loaded.values)) {
            err << "ParGen.xml: " << one_line(m->render(TextTable())) << "\n";
            return kExitFailed;
        }
    }
    const WriteResult written = write_gsdml_file(code, pargen, target);
    if (!written) {
        err << one_line(written.error) << "\n";
        return kExitFailed;
    }
    out << target.string() << "\n";
    return kExitOk;
}

}  // namespace vireon::cli
