#include "mbus/wireless_scan_plan.h"

namespace vireon {

void ListeningClock::advance(std::int64_t now_ms, bool listening) {
    if (last_ms_ && listening && now_ms > *last_ms_) listened_ms_ += now_ms - *last_ms_;
    last_ms_ = now_ms;
}

KeyRegistrations::Outcome KeyRegistrations::step(TMBusScanDecode& engine) {
    Outcome out;
    const std::vector<std::uint32_t> failed = engine.Failed_Key_Registrations();
    for (std::size_t i = failures_seen_; i < failed.size(); ++i) out.failed.push_back(failed[i]);
    failures_seen_ = failed.size();
    if (keys_.empty() || !engine.Wireless_Listening()) return out;
    std::optional<std::pair<std::size_t, AesKey>> next;
    std::uint32_t number = 0;
    {
        std::lock_guard lock(engine.Wireless_Meters().mutex());
        const auto& meters = engine.Wireless_Meters().meters();
        for (std::size_t i = 0; i < meters.size() && !next; ++i) {
            const std::uint32_t n = meters[i].ala.address;
            const auto k = keys_.find(n);
            if (k == keys_.end() || meters[i].Enable_Key || asked_.count(n)) continue;
            next.emplace(i, k->second);
            number = n;
        }
    }
    if (!next) return out;
    if (engine.Insert_Wireless_Key(next->first, next->second)) {
        asked_.insert(number);
        out.asked = number;
        return out;
    }
    // Refused for good (Radiocrafts key table full): stop asking. A refusal
    // while the module is busy is asked again at the next step.
    if (engine.Radio_Module() == RadioModule::rmRadioCrafts && engine.Wireless_Listening()) {
        keys_.erase(number);
        out.refused = number;
    }
    return out;
}

}  // namespace vireon
