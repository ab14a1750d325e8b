#pragma once
// vireon-cli: the command-line face of the domain. Each sub-command is a
// function over its arguments; output goes to `out`, problems to `err`.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireon::cli {

struct Args {
    std::vector<std::string> words;  // arguments after the sub-command

    // Removes "--name VALUE" (or "--name=VALUE") and returns VALUE.
    // Sets `error` when the option is given without a value.
    std::optional<std::string> take_option(std::string_view name, std::string& error);
    bool take_flag(std::string_view name);
    // "-o VALUE" or --output VALUE: the output file or folder.
    std::optional<std::string> take_output(std::string& error);
    // The variant from --variant N, else the build's variant. Sets `error`
    // for a value that is no valid variant code.
    int take_variant(std::string& error);
    // The one remaining argument, a configuration folder that exists. Sets
    // `error` when it is missing, followed by others, or not a folder.
    std::string take_folder(std::string& error);
};

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Command {
    std::string_view name;
    std::string_view usage;    // one line, after "vireon-cli "
    std::string_view summary;  // one line
    int (*run)(Args& args, std::ostream& out, std::ostream& err);
};

// A message as one output line: line breaks written as "\n" (and carriage
// returns as "\r"), so that each finding stays one line for scripts.
std::string one_line(std::string_view text);

const std::vector<Command>& commands();
int build_variant();

// Sub-commands.
int cmd_variant(Args& args, std::ostream& out, std::ostream& err);
int cmd_compile(Args& args, std::ostream& out, std::ostream& err);
int cmd_check(Args& args, std::ostream& out, std::ostream& err);
int cmd_memmap(Args& args, std::ostream& out, std::ostream& err);
int cmd_decode(Args& args, std::ostream& out, std::ostream& err);
int cmd_scan(Args& args, std::ostream& out, std::ostream& err);
int cmd_eds(Args& args, std::ostream& out, std::ostream& err);
int cmd_wmbus(Args& args, std::ostream& out, std::ostream& err);
int cmd_wscan(Args& args, std::ostream& out, std::ostream& err);
int cmd_update_params(Args& args, std::ostream& out, std::ostream& err);
int cmd_gsdml(Args& args, std::ostream& out, std::ostream& err);
int cmd_import_ga(Args& args, std::ostream& out, std::ostream& err);
int cmd_table(Args& args, std::ostream& out, std::ostream& err);

}  // namespace vireon::cli
