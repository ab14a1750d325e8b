#pragma once
// Progress of a wired scan as the user sees it: how far it got, how many
// meters it found, how long it ran and about how long it still needs. It is
// fed with the engine's reports, which carry the engine's clock, so it runs
// in virtual time in a test exactly as on the real line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/message.h"
#include "mbus/scan_engine.h"

namespace vireon {

struct ScanProgressView {
    TScanType scan = TScanType::saPrimaryAddress;
    // Primary scan: addresses done of the addresses to scan. Secondary scan:
    // the depth of the current mask (digits fixed, 0..8) and the share of
    // the identification numbers already searched, in thousandths.
    int done = 0;
    int total = 0;
    int depth = 0;
    int permille = 0;
    int found = 0;
    std::uint32_t elapsed_ms = 0;
    // From the measured time per address (or per share searched); none
    // before there is anything to measure.
    std::optional<std::uint32_t> left_ms;
};

class ScanProgressMeter {
  public:
    // Begins a scan of the given kind over addresses first..last.
    void begin(TScanType scan, int first, int last);
    void take(const ScanReport& report);
    // The progress at engine tick `now`.
    ScanProgressView view(std::uint32_t now) const;
    bool started() const { return started_; }

  private:
    TScanType scan_ = TScanType::saPrimaryAddress;
    int total_ = 0;
    int done_ = 0;
    int found_ = 0;
    int depth_ = 0;
    int permille_ = 0;
    bool started_ = false;
    bool ended_ = false;
    std::uint32_t start_tick_ = 0;
    std::uint32_t last_tick_ = 0;  // of the last address done, or the end
    std::uint32_t first_address_tick_ = 0;
};

// "m:ss", or "h:mm:ss" from one hour on.
std::string duration_text(std::uint32_t milliseconds);

// One line: "Addresses done: 12/251 - meters found: 2 - elapsed: 0:14 - time
// left: about 4:40", the secondary scan with its depth instead.
Message progress_message(const ScanProgressView& view);

// What the user should be told about a finished wired scan: how it ended,
// which meters failed part-way, and whether the longer time-out option is
// worth a try. `earlier_found` are primary addresses where an earlier scan
// found a meter.
struct ScanOutcome {
    ScanEnd end = ScanEnd::None;
    std::vector<std::uint32_t> failed_meters;     // answered, then failed
    std::vector<std::uint32_t> missed_addresses;  // answered earlier, not now
    bool suggest_longer_timeouts = false;
};
ScanOutcome judge_scan(const WiredScanSettings& settings, ScanEnd end,
                       const std::vector<std::uint32_t>& failed_meters,
                       const std::vector<TSlave_MBus>& found,
                       const std::vector<std::uint32_t>& earlier_found);
// The outcome in words; one message per line.
std::vector<Message> outcome_messages(const ScanOutcome& outcome, TScanType scan);
// "complete", "stopped", "aborted", "no-analyzer", "collisions" or "partial"
// (complete, but a meter failed part-way).
std::string outcome_word(const ScanOutcome& outcome);

}  // namespace vireon
