#pragma once
// Starting another program and waiting for it, for the updater.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vireon::net {

struct ProgramRun {
    bool started = false;
    bool finished = false;  // it ended before the limit
    int exit_code = -1;     // when finished
    std::string error;      // why it did not start
};

// Starts `program` directly (no shell, so nothing in the path or the
// arguments is interpreted) in the caller's working folder, and waits until
// it ends or `limit` has passed, calling `while_waiting` about every 10 ms.
// A program still running at the limit is left running, and no other
// program is started until it has ended. `hidden` asks the platform not to
// show its window where the platform has that notion.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       bool hidden, std::chrono::milliseconds limit,
                       const std::function<void()>& while_waiting);

}  // namespace vireon::net
