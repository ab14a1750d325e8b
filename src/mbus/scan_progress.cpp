#include "mbus/scan_progress.h"

#include <algorithm>
#include <cstdio>

namespace vireon {
namespace {

constexpr int kDigits = 8;
// A line speed above this gives slow meters less time than they may need.
constexpr std::uint32_t kFastBaudrate = 2400;

std::string join_numbers(const std::vector<std::uint32_t>& values, TScanType scan) {
    std::string out;
    for (const std::uint32_t v : values) {
        if (!out.empty()) out += ", ";
        if (scan == TScanType::saSecondaryAddress) {
            char id[9];
            std::snprintf(id, sizeof id, "%08X", unsigned(v));
            out += id;
        } else {
            out += std::to_string(v);
        }
    }
    return out;
}

}  // namespace

void ScanProgressMeter::begin(TScanType scan, int first, int last) {
    *this = ScanProgressMeter{};
    scan_ = scan;
    first = std::clamp(first, kFirstPrimaryAddress, kLastPrimaryAddress);
    last = std::clamp(last, kFirstPrimaryAddress, kLastPrimaryAddress);
    total_ = scan == TScanType::saPrimaryAddress ? std::max(0, last - first + 1) : kDigits;
}

void ScanProgressMeter::take(const ScanReport& r) {
    switch (r.kind) {
        case ReportKind::Start:
            started_ = true;
            start_tick_ = last_tick_ = r.tick;
            break;
        case ReportKind::Address:
            if (r.found) ++found_;
            if (r.scan == TScanType::saPrimaryAddress) done_ = std::min(done_ + 1, total_);
            if (done_ == 1) first_address_tick_ = r.tick;
            last_tick_ = r.tick;
            break;
        case ReportKind::Select: {
            // The mask's fixed digits, read as a decimal fraction, are the
            // share of all identification numbers below the one selected.
            int depth = 0, permille = 0, weight = 100;
            for (int d = 0; d < kDigits; ++d) {
                const unsigned digit = (r.value >> (4 * (kDigits - 1 - d))) & 0xF;
                if (digit > 9) break;
                ++depth;
                permille += int(digit) * weight;
                weight /= 10;
            }
            depth_ = depth;
            permille_ = std::clamp(permille, 0, 1000);
            last_tick_ = r.tick;
            break;
        }
        case ReportKind::End:
            ended_ = true;
            if (scan_ == TScanType::saSecondaryAddress) permille_ = 1000;
            last_tick_ = r.tick;
            break;
    }
}

ScanProgressView ScanProgressMeter::view(std::uint32_t now) const {
    ScanProgressView v;
    v.scan = scan_;
    v.done = done_;
    v.total = total_;
    v.depth = depth_;
    v.permille = permille_;
    v.found = found_;
    if (!started_) return v;
    v.elapsed_ms = (ended_ ? last_tick_ : now) - start_tick_;
    const std::uint32_t measured = last_tick_ - start_tick_;
    if (ended_) {
        v.left_ms = 0;
    } else if (scan_ == TScanType::saPrimaryAddress) {
        if (done_ > 0) {
            // From the second address on, the time of the line's set-up
            // before the first one no longer counts.
            const double per_address = done_ == 1
                                           ? double(measured)
                                           : double(last_tick_ - first_address_tick_) / (done_ - 1);
            const double left = per_address * (total_ - done_) - double(now - last_tick_);
            v.left_ms = std::uint32_t(std::max(0.0, left));
        }
    } else if (permille_ > 0) {
        const double left =
            double(measured) * (1000 - permille_) / permille_ - double(now - last_tick_);
        v.left_ms = std::uint32_t(std::max(0.0, left));
    }
    return v;
}

std::string duration_text(std::uint32_t milliseconds) {
    const std::uint32_t s = milliseconds / 1000;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", unsigned(s / 3600), unsigned(s / 60 % 60),
                      unsigned(s % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", unsigned(s / 60), unsigned(s % 60));
    return text;
}

Message progress_message(const ScanProgressView& v) {
    Message m;
    m.kind = MessageKind::Information;
    if (v.scan == TScanType::saPrimaryAddress) {
        m.text(1511).literal(std::to_string(v.done) + "/" + std::to_string(v.total));
    } else {
        m.text(1512).literal(std::to_string(v.depth) + "/" + std::to_string(v.total) + " (" +
                             std::to_string(v.permille / 10) + "%)");
    }
    m.text(1513).literal(std::to_string(v.found));
    m.text(1514).literal(duration_text(v.elapsed_ms));
    m.text(1515).literal(v.left_ms ? duration_text(*v.left_ms) : std::string("--:--"));
    return m;
}

ScanOutcome judge_scan(const WiredScanSettings& settings, ScanEnd end,
                       const std::vector<std::uint32_t>& failed_meters,
                       const std::vector<TSlave_MBus>& found,
                       const std::vector<std::uint32_t>& earlier_found) {
    ScanOutcome o;
    o.end = end;
    o.failed_meters = failed_meters;
    if (settings.ScanType == TScanType::saPrimaryAddress) {
        // Only addresses this scan covered can have been missed by it.
        const int first = settings.First_Address;
        const int last = settings.Last_Address;
        for (const std::uint32_t a : earlier_found) {
            if (int(a) < first || int(a) > last) continue;
            const bool again = std::any_of(found.begin(), found.end(), [&](const TSlave_MBus& m) {
                return m.Primary_Addresss == a;
            });
            if (!again && std::find(o.missed_addresses.begin(), o.missed_addresses.end(), a) ==
                              o.missed_addresses.end())
                o.missed_addresses.push_back(a);
        }
        // A stopped or aborted scan did not reach every address it missed.
        if (end != ScanEnd::Complete) o.missed_addresses.clear();
    }
    const bool fast = settings.Baudrate > kFastBaudrate;
    o.suggest_longer_timeouts =
        !settings.Remote && (!o.failed_meters.empty() || (fast && !o.missed_addresses.empty()));
    return o;
}

std::vector<Message> outcome_messages(const ScanOutcome& o, TScanType scan) {
    std::vector<Message> out;
    switch (o.end) {
        case ScanEnd::Complete:
            out.emplace_back(1517, MessageKind::Information);
            break;
        case ScanEnd::Stopped:
            out.emplace_back(1518, MessageKind::Warning);
            break;
        case ScanEnd::Aborted:
            out.emplace_back(1519, MessageKind::Warning);
            break;
        case ScanEnd::Collisions:
            out.emplace_back(1520, MessageKind::Warning);
            break;
        case ScanEnd::NoAnalyzer:
            out.emplace_back(1229, MessageKind::Error);
            break;
        case ScanEnd::None:
            break;
    }
    if (!o.failed_meters.empty()) {
        Message m(1521, MessageKind::Warning);
        m.literal(join_numbers(o.failed_meters, scan));
        out.push_back(std::move(m));
    }
    if (!o.missed_addresses.empty()) {
        Message m(1522, MessageKind::Warning);
        m.literal(join_numbers(o.missed_addresses, TScanType::saPrimaryAddress));
        out.push_back(std::move(m));
    }
    if (o.suggest_longer_timeouts) out.emplace_back(1523, MessageKind::Information);
    return out;
}

std::string outcome_word(const ScanOutcome& o) {
    switch (o.end) {
        case ScanEnd::Complete:
            return o.failed_meters.empty() && o.missed_addresses.empty() ? "complete" : "partial";
        case ScanEnd::Stopped:
            return "stopped";
        case ScanEnd::Aborted:
            return "aborted";
        case ScanEnd::NoAnalyzer:
            return "no-analyzer";
        case ScanEnd::Collisions:
            return "collisions";
        case ScanEnd::None:
            break;
    }
    return "none";
}

}  // namespace vireon
