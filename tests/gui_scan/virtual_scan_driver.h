#pragma once
// The Scan & Decode window's drive in virtual time: the simulated gateway's
// wired line (analyzer mode) and radio module answer after a latency, the
// clock moves only when the test turns the loop, and reports reach the
// window in order, as the queued deliveries of the real drive do.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/scan_decode.h"
#include "mbus/wmbus_setup.h"
#include "mbus_line.h"
#include "radio_module.h"

namespace vireon::test {

class VirtualScanDriver : public gui::ScanDriver, public ScanClock, public ScanLink {
  public:
    VirtualScanDriver(std::optional<std::vector<sim::SimMeter>> wired,
                      std::optional<sim::SimModule> module,
                      std::vector<sim::SimWirelessMeter> wireless = {}) {
        if (wired) analyzer.emplace(std::move(*wired));
        if (module) radio.emplace(*module, std::move(wireless));
    }

    // ScanDriver
    void set_run_event(bool signalled) override { run_event = signalled; }
    bool start_wired(const WiredScanSettings& settings, QObject*,
                     std::function<void(const ScanReport&)> on_progress) override {
        wired_settings = settings;
        progress_ = std::move(on_progress);
        return engine_.Start_Scan(settings, [this](const ScanReport& r) { reports_.push_back(r); });
    }
    bool start_wireless(const WirelessScanSettings& settings, QObject*,
                        std::function<void(std::size_t)> on_meter) override {
        on_meter_ = std::move(on_meter);
        return engine_.Start_Scan_Wireless(settings,
                                           [this](std::size_t p) { meters_.push_back(p); });
    }
    TMBusScanDecode& engine() override { return engine_; }

    // ScanClock and ScanLink
    std::uint32_t tick() override { return now_; }
    void pause(std::uint32_t ms) override { advance(ms); }
    bool open(const std::string& gateway) override {
        opened_to = gateway;
        return true;
    }
    bool open_wireless(const std::string& gateway, std::uint16_t) override {
        opened_to = gateway;
        return true;
    }
    void close() override {}
    void send(std::span<const std::uint8_t> datagram) override {
        std::optional<Bytes> reply;
        std::uint32_t delay = 0;
        if (analyzer) {
            bool handled = false;
            if (auto r = analyzer->handle(datagram, handled)) {
                reply = r->bytes;
                delay = std::uint32_t(r->delay_ms);
            }
        }
        if (!reply && radio) {
            // A gateway without a module still enters and leaves its
            // configuration mode.
            const std::string_view text(reinterpret_cast<const char*>(datagram.data()),
                                        datagram.size());
            if (radio_module_fitted || text == kEnableConfiguration ||
                text == kDisableConfiguration)
                reply = radio->handle(datagram);
        }
        if (reply) pending_.push_back({now_ + 20 + delay, *reply});
    }

    // Turns the worker's loop (one step, then 40 ms) until `done` holds or the
    // scan ends, handing the reports to the window after each turn.
    void run_until(const std::function<bool()>& done = {}) {
        for (int turn = 0; engine_.InScan() && !(done && done()) && turn < 2'000'000; ++turn) {
            engine_.Run_Step();
            advance(40);
            deliver();
        }
        deliver();
    }
    // One telegram of every wireless meter, as the listener thread receives it.
    void air() {
        for (const Bytes& d : radio->broadcast()) engine_.Answer_Received(d);
        deliver();
    }
    void deliver() {
        for (std::size_t i = 0; i < reports_.size(); ++i)
            if (progress_) progress_(reports_[i]);
        reports_.clear();
        for (std::size_t i = 0; i < meters_.size(); ++i)
            if (on_meter_) on_meter_(meters_[i]);
        meters_.clear();
    }

    std::optional<sim::Analyzer> analyzer;
    std::optional<sim::RadioModuleSim> radio;
    bool radio_module_fitted = true;  // false: the gateway answers, its module does not
    bool run_event = false;
    std::string opened_to;
    WiredScanSettings wired_settings;

  private:
    void advance(std::uint32_t ms) {
        now_ += ms;
        for (std::size_t i = 0; i < pending_.size();) {
            if (std::int32_t(now_ - pending_[i].first) >= 0) {
                const Bytes bytes = std::move(pending_[i].second);
                pending_.erase(pending_.begin() + std::ptrdiff_t(i));
                engine_.Answer_Received(bytes);
            } else {
                ++i;
            }
        }
    }

    TMBusScanDecode engine_{*this, *this};
    std::uint32_t now_ = 1000;
    std::vector<std::pair<std::uint32_t, Bytes>> pending_;
    std::vector<ScanReport> reports_;
    std::vector<std::size_t> meters_;
    std::function<void(const ScanReport&)> progress_;
    std::function<void(std::size_t)> on_meter_;
};

}  // namespace vireon::test
