#include <ostream>

#include "cli/cli.h"
#include "core/text_table.h"
#include "core/variants.h"
#include "descriptors/eds.h"
#include "editors/config_check.h"

namespace vireon::cli {

int cmd_eds(Args& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "Usage: vireon-cli eds [--variant N] DIR -o FILE [--now \"YYYY-MM-DD HH:MM\"]\n";
    std::string error;
    const int code = args.take_variant(error);
    std::optional<std::string> target;
    std::optional<std::string> now;
    if (error.empty()) target = args.take_output(error);
    if (error.empty()) now = args.take_option("now", error);
    if (error.empty() && !target) error = "the option -o FILE is required";
    if (error.empty() && args.words.size() != 1) error = "expected one configuration folder";
    std::optional<EdsTime> time = now ? parse_eds_time(*now) : std::optional(eds_local_now());
    if (error.empty() && !time) error = "--now expects \"YYYY-MM-DD HH:MM\", not \"" + *now + "\"";
    if (error.empty() && variant(code).eds_product_number == 0)
        error = "variant " + std::to_string(code) + " has no EDS file";
    if (!error.empty()) {
        err << "vireon-cli eds: " << error << "\n" << usage;
        return kExitUsage;
    }
    const std::filesystem::path conf = args.words[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(conf, ec)) {
        err << "vireon-cli eds: \"" << conf.string() << "\" is not a configuration folder\n";
        return kExitUsage;
    }
    // The EDS describes the tables the device gets: a folder the checks
    // refuse is no more written as an EDS than it is compiled.
    const TextTable texts;
    const auto findings = check_configuration(code, conf);
    if (!findings.empty()) {
        err << one_line(texts[kEdsNotWritten]) << "\n";
        for (const FileFinding& f : findings)
            err << f.file << ": " << one_line(f.render(texts)) << "\n";
        return kExitFailed;
    }
    const WriteResult written =
        write_eds_file(conf, *target, *time, variant(code).eds_product_number);
    if (!written) {
        err << one_line(written.error) << "\n";
        return kExitFailed;
    }
    out << *target << "\n";
    return kExitOk;
}

}  // namespace vireon::cli
