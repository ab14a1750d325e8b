#pragma once
// How the updater program tells the configurator how an update ended: its
// exit code, and its reason in a small text file beside it. The configurator
// turns both into the message it shows when the updater has ended.

#include <filesystem>
#include <optional>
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

// Why an update failed. The updater gives its failure this code with its
// text, so that the configurator picks the advice by the kind of failure and
// never by the wording of the text.
enum class UpdateFailure {
    Unknown,          // no code (an updater that gave none, a crash): the exit code decides
    NoAnswer,         // the device does not answer, or stopped answering
    CannotSend,       // this computer cannot send to the device (no socket, no route)
    NotInBootLoader,  // the device answered from its program
    OtherProduct,     // the device refused the product's protection word
    ImageTooLarge,    // the image does not fit in the device's memory
    MemoryDiffers,    // the device stored other bytes than were sent
    Refused,          // the device refused a request
    Protocol,         // the device answered in a way the protocol does not allow
    Stopped,          // the user stopped the update
    BadParameters,    // the parameter file or an image is unusable
};

// The word that names a failure in the result file, and back; none for a
// word no failure has.
std::string_view update_failure_word(UpdateFailure failure);
std::optional<UpdateFailure> update_failure_of_word(std::string_view word);

// What the result file holds: the failure's code on a first line of its own
// ("failure: <word>", only when there is a code), then the reason.
struct UpdaterReport {
    UpdateFailure failure = UpdateFailure::Unknown;
    std::string reason;
};

// Writes `reason` to `file` whole; false when it could not be written.
bool write_updater_reason(const std::filesystem::path& file, std::string_view reason);
// The same with the failure's code.
bool write_updater_report(const std::filesystem::path& file, const UpdaterReport& report);
// The reason in `file`, at most kMaxUpdaterReason bytes, control characters
// other than line breaks replaced by blanks; empty when there is none. The
// code line is not part of the reason.
std::string read_updater_reason(const std::filesystem::path& file);
// Code and reason; a file without a code line gives Unknown.
UpdaterReport read_updater_report(const std::filesystem::path& file);

// What the wait for the updater found.
struct UpdaterRun {
    bool finished = false;                           // it ended within the wait
    int exit_code = -1;                              // -1: it crashed or was killed
    std::string reason;                              // from the result file; may be empty
    UpdateFailure failure = UpdateFailure::Unknown;  // from the result file
    int waited_seconds = 150;
};

// The advice (a text index) for a failure: by its code, else by the exit code.
int updater_advice_text(UpdateFailure failure, int exit_code);

// The message for the user: success (information), failure with the
// updater's reason and what to try (error), or still running (warning).
Message updater_outcome(const UpdaterRun& run);

}  // namespace vireon
