// A whole wired primary scan (251 addresses) in virtual time against the
// simulated analyzer mode with the shipped sample line of meters: the cost
// of the state machine, the frames and the decoding, without the pauses.
#include <benchmark/benchmark.h>

#include <optional>

#include "core/atomic_file.h"
#include "mbus/scan_engine.h"
#include "mbus_line.h"

namespace {

using namespace vireon;

class VirtualTime : public ScanClock, public ScanLink {
  public:
    explicit VirtualTime(std::vector<sim::SimMeter> meters) : analyzer_(std::move(meters)) {}
    std::uint32_t tick() override { return now_; }
    void pause(std::uint32_t ms) override { now_ += ms; }
    bool open(const std::string&) override { return true; }
    void close() override {}
    void send(std::span<const std::uint8_t> datagram) override {
        bool handled = false;
        reply_ = analyzer_.handle(datagram, handled);
    }
    void turn(TMBusScanDecode& engine) {
        now_ += 40;
        if (reply_) {
            engine.Answer_Received(reply_->bytes);
            reply_.reset();
        }
    }

  private:
    sim::Analyzer analyzer_;
    std::optional<sim::Reply> reply_;
    std::uint32_t now_ = 0;
};

std::vector<sim::SimMeter> sample_meters() {
    std::string text;
    read_file(std::string(VIREON_SOURCE_DIR) + "/tools/gateway-sim/samples/mbus_line.txt", text);
    return sim::parse_mbus_line(text).meters;
}

void BM_PrimaryScan251Addresses(benchmark::State& state) {
    const auto meters = sample_meters();
    if (meters.empty()) {
        state.SkipWithError("sample line missing");
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        VirtualTime line(meters);
        TMBusScanDecode engine(line, line);
        engine.Start_Scan({}, {});
        while (engine.InScan()) {
            engine.Run_Step();
            line.turn(engine);
        }
        found = engine.Slave_List().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["meters"] = double(found);
}
BENCHMARK(BM_PrimaryScan251Addresses)->Unit(benchmark::kMillisecond);

}  // namespace
