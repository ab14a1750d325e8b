#pragma once
// Runs the built vireon-cli and collects its standard output and exit code.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace vireon::test {

struct CliRun {
    int exit_code;
    std::string out;
};

inline CliRun run_vireon_cli(const std::string& arguments) {
    const std::string command =
        std::string(VIREON_BIN_DIR) + "/vireon-cli " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline std::string shell_quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

}  // namespace vireon::test
