#pragma once
// Runs the built vireon-cli as a user would and captures what it prints.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vireon::test {

struct CliRun {
    int exit_code;
    std::string out;
};

// Standard output only, or with standard error mixed in.
inline CliRun run_cli(const std::string& arguments, bool with_errors = true) {
    const std::string command = std::string(VIREON_BIN_DIR) + "/vireon-cli " + arguments +
                                (with_errors ? " 2>&1" : " 2>/dev/null");
    CliRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline CliRun run_vireon_cli(const std::string& arguments) { return run_cli(arguments, false); }

inline std::string shell_quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace vireon::test
