#include "update/update_outcome.h"

#include <fstream>

#include "core/atomic_file.h"

namespace vireon {
namespace {

// The advice for a failure: the first line whose words the updater's reason
// holds, else the one of the exit code. The reasons are the updater's own
// texts, so each kind of failure gets advice that fits it.
struct Advice {
    const char* words;
    int text;
};
constexpr Advice kAdvice[] = {
    {"read-back differs", 1750},
    {"memory does not hold", 1750},
    {"answered the read at", 1750},
    {"not in its boot loader", 1751},
    {"refused the protection word", 1752},
    {"does not fit in the device memory", 1753},
    {"cannot send to", 1758},
    {"gave an unusable", 1759},
    {"refused", 1759},
    {"does not answer", 1754},
    {"stopped answering", 1754},
    {"was stopped", 1756},
};

int advice_text(const std::string& reason, int exit_code) {
    if (exit_code != kUpdaterBadParameters) {
        for (const Advice& a : kAdvice) {
            if (reason.find(a.words) != std::string::npos) return a.text;
        }
    }
    switch (exit_code) {
        case kUpdaterFailed:
            return 1754;
        case kUpdaterBadParameters:
            return 1755;
        case kUpdaterStopped:
            return 1756;
        default:
            return 1757;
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
    m.literal(text + "\n\n").text(advice_text(run.reason, run.exit_code));
    return m;
}

}  // namespace vireon
