#include "update/update_outcome.h"

#include <fstream>

#include "core/atomic_file.h"

namespace vireon {
namespace {

std::string what_to_try(int exit_code) {
    switch (exit_code) {
        case kUpdaterFailed:
            return "What to try: check that the device is switched on and connected, that the "
                   "address is the device's own and that nothing blocks UDP ports 2007 and 2008 "
                   "on the way; then run the update again.";
        case kUpdaterBadParameters:
            return "What to try: check that the files named above exist (the firmware image in "
                   "the MASTER folder, the bank files in the configuration's bin folder), untick "
                   "what cannot be sent, or run Update Device again to write the bank files anew.";
        case kUpdaterStopped:
            return "What to try: the update was stopped before it was complete; run it again so "
                   "that the device receives whole images.";
        default:
            return "What to try: run the update again; if it ends the same way, restart the "
                   "device and the configurator first.";
    }
}

}  // namespace

bool write_updater_reason(const std::filesystem::path& file, std::string_view reason) {
    return bool(write_file_atomic(file, reason));
}

std::string read_updater_reason(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text(kMaxUpdaterReason, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7F) c = ' ';
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

Message updater_outcome(const UpdaterRun& run) {
    Message m;
    if (!run.finished) {
        m.kind = MessageKind::Warning;
        m.literal("The updater is still running after " + std::to_string(run.waited_seconds) +
                  " seconds.\nIts window shows the result when it has finished. No other "
                  "update can be started until it has ended.");
        return m;
    }
    if (run.exit_code == kUpdaterDone) {
        m.kind = MessageKind::Information;
        m.literal("The update of the device succeeded.");
        if (!run.reason.empty()) m.literal("\n\n" + run.reason);
        return m;
    }
    m.kind = MessageKind::Error;
    std::string text = "The update of the device failed.\n\n";
    if (!run.reason.empty()) {
        text += run.reason;
    } else if (run.exit_code < 0) {
        text += "The updater ended without a result (it crashed or was stopped).";
    } else {
        text += "The updater gave no reason (exit code " + std::to_string(run.exit_code) + ").";
    }
    m.literal(text + "\n\n" + what_to_try(run.exit_code));
    return m;
}

}  // namespace vireon
