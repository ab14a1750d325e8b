#pragma once
// How the updater program tells the configurator how an update ended: its
// exit code, and its reason in a small text file beside it. The configurator
// turns both into the message it shows when the updater has ended.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/message.h"

namespace vireon {

// Exit codes of the updater program.
inline constexpr int kUpdaterDone = 0;
inline constexpr int kUpdaterFailed = 1;         // the transfer to the device failed
inline constexpr int kUpdaterBadParameters = 2;  // parameter file or an image unusable
inline constexpr int kUpdaterStopped = 3;        // the user closed it before the end

// The updater's reason for its result (one UTF-8 text), written beside the
// updater when it finishes and removed by the configurator before it starts
// the updater, so that an old reason is never taken for a new one.
inline constexpr const char* kUpdaterResultFile = "Ethernet_Update_Result.txt";

// The longest reason read back; the rest is cut.
inline constexpr std::size_t kMaxUpdaterReason = 2000;

// Writes `reason` to `file` whole; false when it could not be written.
bool write_updater_reason(const std::filesystem::path& file, std::string_view reason);
// The reason in `file`, at most kMaxUpdaterReason bytes, control characters
// other than line breaks replaced by blanks; empty when there is none.
std::string read_updater_reason(const std::filesystem::path& file);

// What the wait for the updater found.
struct UpdaterRun {
    bool finished = false;  // it ended within the wait
    int exit_code = -1;     // -1: it crashed or was killed
    std::string reason;     // from the result file; may be empty
    int waited_seconds = 150;
};

// The message for the user: success (information), failure with the
// updater's reason and what to try (error), or still running (warning).
Message updater_outcome(const UpdaterRun& run);

}  // namespace vireon
