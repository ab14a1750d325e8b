#pragma once
// Runs vireon-cli as a user would and captures what it prints.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vireon::test {

struct CliRun {
    int exit_code;
    std::string out;  // standard output and standard error together
};

inline CliRun run_cli(const std::string& arguments) {
    const std::string command = std::string(VIREON_BIN_DIR) + "/vireon-cli " + arguments + " 2>&1";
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

}  // namespace vireon::test
