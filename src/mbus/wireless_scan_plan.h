#pragma once
// What a wireless scan run from the command line does besides listening:
// it bounds the time the module listens, and registers each meter key it was
// given once, when that meter is first heard.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "mbus/scan_engine.h"

namespace vireon {

// The listening time of a scan. Only the time the module listens counts:
// set-up and key registrations add nothing, and telegrams never start the
// count again, so the limit bounds the whole listening of the scan.
class ListeningClock {
  public:
    explicit ListeningClock(std::int64_t limit_ms) : limit_ms_(limit_ms) {}
    // `now_ms`: a steady clock; `listening`: whether the module listened
    // since the previous call. The first call only sets the start.
    void advance(std::int64_t now_ms, bool listening);
    bool expired() const { return listened_ms_ >= limit_ms_; }
    std::int64_t listened_ms() const { return listened_ms_; }

  private:
    std::int64_t limit_ms_;
    std::int64_t listened_ms_ = 0;
    std::optional<std::int64_t> last_ms_;
};

// The keys to register, by the meter's application-layer identification
// number. Each is asked for at most once per scan, with the identity (version,
// device type) of the first telegram heard from that number: a telegram with
// the same number and another version, forged or not, starts no second
// registration. A key the engine cannot take or whose registration failed is
// dropped, and the scan goes on without it.
class KeyRegistrations {
  public:
    explicit KeyRegistrations(std::map<std::uint32_t, AesKey> keys) : keys_(std::move(keys)) {}

    struct Outcome {
        std::optional<std::uint32_t> asked;    // a registration was started for this number
        std::optional<std::uint32_t> refused;  // the engine refused this key for good
        std::vector<std::uint32_t> failed;     // registrations that failed since the last call
    };
    // Starts the next registration when the engine listens and a keyed meter
    // without its key was heard. Call it again and again while the scan runs.
    Outcome step(TMBusScanDecode& engine);

    bool asked(std::uint32_t number) const { return asked_.count(number) != 0; }

  private:
    std::map<std::uint32_t, AesKey> keys_;
    std::set<std::uint32_t> asked_;
    std::size_t failures_seen_ = 0;
};

}  // namespace vireon
