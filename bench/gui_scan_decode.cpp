// The Scan & Decode window during a wireless scan: every telegram of a meter
// refreshes that meter's grid row (and its detail tree when it is the one
// shown) on the window's thread. A busy line sends 100 telegrams per second;
// the window keeps up when one refresh takes well under 10 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRadioButton>
#include <chrono>
#include <stdexcept>
#include <string>

#include "core/session.h"
#include "gui/scan_decode.h"
#include "mbus/wmbus_meters.h"
#include "radio_module.h"

namespace {

using namespace vireon;

// Starts nothing: the benchmark plays the receive thread itself.
class BenchDriver : public gui::ScanDriver, public ScanClock, public ScanLink {
  public:
    void set_run_event(bool) override {}
    bool start_wired(const WiredScanSettings&, QObject*,
                     std::function<void(const ScanReport&)>) override {
        return false;
    }
    bool start_wireless(const WirelessScanSettings&, QObject*,
                        std::function<void(std::size_t)> on_meter) override {
        this->on_meter = std::move(on_meter);
        return true;
    }
    TMBusScanDecode& engine() override { return engine_; }
    std::uint32_t tick() override { return 0; }
    void pause(std::uint32_t) override {}
    bool open(const std::string&) override { return true; }
    void send(std::span<const std::uint8_t>) override {}
    void close() override {}

    std::function<void(std::size_t)> on_meter;

  private:
    TMBusScanDecode engine_{*this, *this};
};

// `meters` plain meters of ten records each.
std::vector<sim::Bytes> air(int meters) {
    std::string text;
    for (int m = 0; m < meters; ++m) {
        text += "wmeter\nid " + std::to_string(10000000 + m) +
                "\nmanufacturer KAM\nversion 1\ntype 7\nrecords";
        for (int r = 0; r < 10; ++r) text += " 04 13 39 30 00 00";
        text += "\n";
    }
    const auto parsed = sim::parse_wireless_meters(text);
    if (!parsed.error.empty()) throw std::runtime_error(parsed.error);
    // As a Telit module delivers them: the frame, link quality, signal.
    std::vector<sim::Bytes> out;
    for (const sim::SimWirelessMeter& m : parsed.meters) {
        sim::Bytes d = sim::wireless_frame(m, 1, 0);
        d.push_back(0x00);
        d.push_back(m.signal);
        out.push_back(std::move(d));
    }
    return out;
}

void BM_WirelessRowRefresh(benchmark::State& state) {
    Session session;
    session.info = &variant(10);
    auto owned = std::make_unique<BenchDriver>();
    BenchDriver& driver = *owned;
    gui::TFScanDecode window(session, nullptr, std::move(owned));
    window.show();
    window.RB_Wireless->setChecked(true);
    window.Btn_StartClick();
    const auto datagrams = air(int(state.range(0)));
    if (datagrams.empty()) {
        state.SkipWithError("no telegrams");
        return;
    }
    // Every meter heard once, the first one shown in the detail tree.
    auto receive = [&](const sim::Bytes& d) {
        std::optional<DatagramOutcome> outcome;
        {
            auto& list = driver.engine().Wireless_Meters();
            std::lock_guard lock(list.mutex());
            outcome = process_datagram(d, RadioModule::rmTelit, list.meters(),
                                       std::chrono::system_clock::now());
        }
        if (outcome) driver.on_meter(outcome->position);
    };
    for (const auto& d : datagrams) receive(d);
    window.select_meter_row(0);
    std::size_t next = 0;
    for (auto _ : state) {
        receive(datagrams[next]);
        next = (next + 1) % datagrams.size();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_WirelessRowRefresh)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
