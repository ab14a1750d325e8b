#include "update/update_outcome.h"

#include <fstream>

#include "core/atomic_file.h"

namespace vireon {
namespace {

constexpr std::string_view kCodeLine = "failure: ";

struct FailureEntry {
    UpdateFailure failure;
    std::string_view word;
    int advice;
};
constexpr FailureEntry kFailures[] = {
    {UpdateFailure::NoAnswer, "no-answer", 1754},
    {UpdateFailure::CannotSend, "cannot-send", 1758},
    {UpdateFailure::NotInBootLoader, "not-in-boot-loader", 1751},
    {UpdateFailure::OtherProduct, "other-product", 1752},
    {UpdateFailure::ImageTooLarge, "image-too-large", 1753},
    {UpdateFailure::MemoryDiffers, "memory-differs", 1750},
    {UpdateFailure::Refused, "refused", 1759},
    {UpdateFailure::Protocol, "protocol", 1757},
    {UpdateFailure::Stopped, "stopped", 1756},
    {UpdateFailure::BadParameters, "bad-parameters", 1755},
};

// Text indices of the outcome's own lines.
constexpr int kSucceeded = 1827;
constexpr int kFailed = 1828;
constexpr int kNoResult = 1829;
constexpr int kNoReason = 1830;
constexpr int kNoReasonEnd = 1831;
constexpr int kStillRunning = 1832;
constexpr int kStillRunningSeconds = 1833;
constexpr int kStillRunningWindow = 1834;

}  // namespace

std::string_view update_failure_word(UpdateFailure failure) {
    for (const FailureEntry& e : kFailures) {
        if (e.failure == failure) return e.word;
    }
    return {};
}

std::optional<UpdateFailure> update_failure_of_word(std::string_view word) {
    for (const FailureEntry& e : kFailures) {
        if (e.word == word) return e.failure;
    }
    return std::nullopt;
}

int updater_advice_text(UpdateFailure failure, int exit_code) {
    for (const FailureEntry& e : kFailures) {
        if (e.failure == failure) return e.advice;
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

bool write_updater_reason(const std::filesystem::path& file, std::string_view reason) {
    return bool(write_file_atomic(file, reason));
}

bool write_updater_report(const std::filesystem::path& file, const UpdaterReport& report) {
    const std::string_view word = update_failure_word(report.failure);
    if (word.empty()) return write_updater_reason(file, report.reason);
    return write_updater_reason(file,
                                std::string(kCodeLine) + std::string(word) + "\n" + report.reason);
}

UpdaterReport read_updater_report(const std::filesystem::path& file) {
    UpdaterReport report;
    std::ifstream in(file, std::ios::binary);
    if (!in) return report;
    // The code line is short; the reason after it is cut as before.
    std::string text(kMaxUpdaterReason + 64, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    if (text.starts_with(kCodeLine)) {
        const std::size_t end = text.find('\n');
        std::string word =
            text.substr(kCodeLine.size(),
                        end == std::string::npos ? std::string::npos : end - kCodeLine.size());
        while (!word.empty() && (word.back() == '\r' || word.back() == ' ')) word.pop_back();
        if (const auto failure = update_failure_of_word(word)) {
            report.failure = *failure;
            text.erase(0, end == std::string::npos ? text.size() : end + 1);
        }
    }
    if (text.size() > kMaxUpdaterReason) text.resize(kMaxUpdaterReason);
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7F) c = ' ';
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    report.reason = std::move(text);
    return report;
}

std::string read_updater_reason(const std::filesystem::path& file) {
    return read_updater_report(file).reason;
}

Message updater_outcome(const UpdaterRun& run) {
    Message m;
    if (!run.finished) {
        m.kind = MessageKind::Warning;
        m.text(kStillRunning)
            .literal(std::to_string(run.waited_seconds))
            .text(kStillRunningSeconds)
            .literal("\n")
            .text(kStillRunningWindow);
        return m;
    }
    if (run.exit_code == kUpdaterDone) {
        m.kind = MessageKind::Information;
        m.text(kSucceeded);
        if (!run.reason.empty()) m.literal("\n\n" + run.reason);
        return m;
    }
    m.kind = MessageKind::Error;
    m.text(kFailed).literal("\n\n");
    if (!run.reason.empty()) {
        m.literal(run.reason);
    } else if (run.exit_code < 0) {
        m.text(kNoResult);
    } else {
        m.text(kNoReason).literal(std::to_string(run.exit_code)).text(kNoReasonEnd);
    }
    // A stop and unusable parameters are what the exit code says, whatever
    // the code line holds.
    UpdateFailure failure = run.failure;
    if (run.exit_code == kUpdaterBadParameters) failure = UpdateFailure::BadParameters;
    if (run.exit_code == kUpdaterStopped) failure = UpdateFailure::Stopped;
    m.literal("\n\n").text(updater_advice_text(failure, run.exit_code));
    return m;
}

}  // namespace vireon
