#include <filesystem>
#include <iostream>

#include "cli/cli.h"
#include "core/numbers.h"
#include "core/variants.h"

#ifndef VIREON_VARIANT
#define VIREON_VARIANT 13
#endif

namespace vireon::cli {

int build_variant() {
    return VIREON_VARIANT;
}

const std::vector<Command>& commands() {
    static const std::vector<Command> list{
        {"variant", "variant [--variant N]",
         "print the identity, steps and update values of a variant", cmd_variant},
        {"compile", "compile [--variant N] DIR",
         "compile a configuration into its bank files in DIR/bin", cmd_compile},
        {"check", "check [--variant N] [--strict] DIR",
         "load the configuration files in DIR as the windows do and run their OK checks; "
         "warnings follow the errors (--strict: warnings fail too)",
         cmd_check},
        {"memmap", "memmap [--variant N] DIR [--json | --png FILE]",
         "print which rows fill and which send every byte of the exchange memory (--json for "
         "scripts, --png FILE: the Memory Map window's picture)",
         cmd_memmap},
        {"decode", "decode HEX", "decode one wired M-Bus long frame and print it as JSON",
         cmd_decode},
        {"wmbus", "wmbus [--key HEX32] HEX",
         "process one wireless M-Bus frame (from its L field, without the radio module's "
         "trailing bytes) and print it as JSON",
         cmd_wmbus},
        {"wscan",
         "wscan --gateway IP --mode S|T|N1|N2|C [--channel 0..8] --seconds N "
         "[--module telit|radiocrafts] [--key ADDRESS=HEX32]... [--remote] [--export FILE "
         "[--append]] [--bcd]",
         "set up the gateway's radio module, listen N seconds in all (telegrams never extend it; "
         "each key is registered once) and "
         "print the wireless meters heard as JSON; --export writes them into an M_Bus.xml",
         cmd_wscan},
        {"scan",
         "scan --gateway IP [--secondary] [--baud B] [--parity none|even|odd] [--cut-after N] "
         "[--addresses FIRST-LAST] [--snd-nke] [--app-reset] [--fixed-c 5x|7x] [--remote] "
         "[--export FILE [--append]] [--bcd]",
         "scan the wired M-Bus line behind a gateway; progress on stderr, meters as JSON; "
         "--export writes them into an M_Bus.xml (replacing it, or adding with --append)",
         cmd_scan},
        {"eds", "eds [--variant N] DIR -o FILE [--now \"YYYY-MM-DD HH:MM\"]",
         "write the CANopen EDS file of the configuration in DIR, once it passes its checks (--now "
         "fixes its date)",
         cmd_eds},
        {"update-params",
         "update-params [--variant N] --ip A.B.C.D --conf DIR [--exe-dir DIR] [--no-firmware] "
         "[--no-configuration] [--no-read-firmware] [--no-read-configuration]",
         "print the Ethernet_Update.xml that the update window would write", cmd_update_params},
        {"gsdml", "gsdml [--variant 12|1012] DIR [--user-part TEXT] [--date YYYYMMDD] [-o FOLDER]",
         "write the PROFINET GSDML device description of the configuration in DIR", cmd_gsdml},
        {"import-ga",
         "import-ga [--variant N] --conf DIR FILE [--start-position N | --after-last-row] "
         "[--direction read|write] [--all | --range M | --range M/m]",
         "append the group addresses of a KNX project export (XML or CSV) to the KNX access "
         "table, then check the configuration",
         cmd_import_ga},
        {"table",
         "table list|export|import [--variant N] [--semicolon] [--append] --conf DIR TABLE "
         "FILE.csv",
         "list the tables of the product, write one as CSV, or read one from CSV (checked "
         "before it is saved)",
         cmd_table},
    };
    return list;
}

std::optional<std::string> Args::take_option(std::string_view name, std::string& error) {
    const std::string flag = "--" + std::string(name);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == flag) {
            if (i + 1 >= words.size()) {
                error = "option " + flag + " needs a value";
                return std::nullopt;
            }
            std::string value = words[i + 1];
            words.erase(words.begin() + static_cast<long>(i),
                        words.begin() + static_cast<long>(i) + 2);
            return value;
        }
        if (words[i].starts_with(flag + "=")) {
            std::string value = words[i].substr(flag.size() + 1);
            words.erase(words.begin() + static_cast<long>(i));
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Args::take_output(std::string& error) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "-o") continue;
        if (i + 1 >= words.size()) {
            error = "option -o needs a value";
            return std::nullopt;
        }
        std::string value = words[i + 1];
        words.erase(words.begin() + long(i), words.begin() + long(i) + 2);
        return value;
    }
    return take_option("output", error);
}

bool Args::take_flag(std::string_view name) {
    const std::string flag = "--" + std::string(name);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == flag) {
            words.erase(words.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

int Args::take_variant(std::string& error) {
    auto value = take_option("variant", error);
    if (!value) return build_variant();
    auto code = parse_int(*value);
    if (!code || !is_valid_variant(*code)) {
        error = "not a product variant code: " + *value;
        return 0;
    }
    return *code;
}

std::string Args::take_folder(std::string& error) {
    if (words.empty()) {
        error = "the configuration folder is missing";
        return {};
    }
    if (words.size() > 1) {
        error = "unexpected argument " + words[1];
        return {};
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(words[0], ec)) {
        error = "not a folder: " + words[0];
        return {};
    }
    return words[0];
}

namespace {

void print_help(std::ostream& out) {
    out << "vireon-cli: command-line tool of the Vireon KNX gateway configurator\n\n"
        << "Usage:\n  vireon-cli --help\n  vireon-cli --version\n";
    for (const Command& c : commands()) out << "  vireon-cli " << c.usage << "\n";
    out << "\nCommands:\n";
    for (const Command& c : commands()) out << "  " << c.name << ": " << c.summary << "\n";
    out << "\n--variant defaults to the variant of this build (" << build_variant() << ").\n";
}

}  // namespace
}  // namespace vireon::cli

int main(int argc, char** argv) {
    using namespace vireon::cli;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        print_help(std::cerr);
        return kExitUsage;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        print_help(std::cout);
        return kExitOk;
    }
    if (words[0] == "--version") {
        const auto& v = vireon::variant(build_variant());
        std::cout << "vireon-cli " << v.version_text << " (" << v.sw_code << ", variant " << v.code
                  << ")\n";
        return kExitOk;
    }
    for (const Command& c : commands()) {
        if (words[0] == c.name) {
            Args args{{words.begin() + 1, words.end()}};
            if (args.take_flag("help")) {
                std::cout << "Usage: vireon-cli " << c.usage << "\n" << c.summary << "\n";
                return kExitOk;
            }
            try {
                return c.run(args, std::cout, std::cerr);
            } catch (const std::exception& e) {
                std::cerr << "vireon-cli: " << e.what() << "\n";
                return kExitFailed;
            }
        }
    }
    std::cerr << "vireon-cli: unknown command \"" << words[0] << "\" (see vireon-cli --help)\n";
    return kExitUsage;
}
