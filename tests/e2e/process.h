#pragma once
// Running the built programs from a test: bounded waits, output captured,
// and a program still running at the end is stopped by its process id.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vireon::test {

struct ProgramResult {
    int exit_code = -1;  // -1 when it did not end by itself in time
    std::string out;
    std::string err;
};

// A program running in the background.
class Program {
  public:
    Program(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits until its standard output holds `text`; false after `limit`.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds limit);
    // The same for its standard error.
    bool wait_for_error_output(const std::string& text, std::chrono::milliseconds limit);
    // Sends SIGINT, as Ctrl-C in its terminal would.
    void interrupt();
    // Waits until it ends; on `limit` it is stopped and the exit code is -1.
    ProgramResult finish(std::chrono::milliseconds limit);

  private:
    void read_available(int timeout_ms);
    void stop();

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    ProgramResult result_;
    bool ended_ = false;
};

inline ProgramResult run_program(const std::vector<std::string>& argv,
                                 std::chrono::milliseconds limit,
                                 const std::filesystem::path& cwd = {}) {
    Program p(argv, cwd);
    return p.finish(limit);
}

}  // namespace vireon::test
