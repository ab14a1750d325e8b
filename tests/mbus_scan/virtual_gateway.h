#pragma once
// A gateway in virtual time for the scan engine: the simulated analyzer mode
// and M-Bus line answer each datagram after a latency, the clock moves only
// when the engine pauses or the driver lets a turn of the loop pass.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "mbus/scan_engine.h"
#include "mbus_line.h"

namespace vireon::test {

inline std::vector<sim::SimMeter> meters_from(std::string_view text) {
    auto parsed = sim::parse_mbus_line(text);
    if (!parsed.error.empty()) throw std::runtime_error(parsed.error);
    return parsed.meters;
}

class VirtualGateway : public ScanClock, public ScanLink {
  public:
    // No analyzer: a silent gateway.
    explicit VirtualGateway(std::optional<std::vector<sim::SimMeter>> meters,
                            std::uint32_t start_tick = 1000)
        : now_(start_tick) {
        if (meters) analyzer_.emplace(std::move(*meters));
    }

    std::uint32_t tick() override { return now_; }
    void pause(std::uint32_t ms) override { advance(ms); }
    bool open(const std::string& gateway) override {
        opened_to = gateway;
        ++opens;
        return true;
    }
    void close() override { ++closes; }
    void send(std::span<const std::uint8_t> datagram) override {
        sent.emplace_back(datagram.begin(), datagram.end());
        sent_at.push_back(now_);
        if (!analyzer_) return;
        if (drop && drop(sent.back())) return;
        bool handled = false;
        auto reply = analyzer_->handle(datagram, handled);
        if (reply) {
            if (rewrite) reply->bytes = rewrite(sent.back(), reply->bytes);
            pending_.push_back({now_ + latency + std::uint32_t(reply->delay_ms), reply->bytes});
        }
    }

    void advance(std::uint32_t ms) {
        now_ += ms;
        for (std::size_t i = 0; i < pending_.size();) {
            if (std::int32_t(now_ - pending_[i].first) >= 0) {
                const Bytes bytes = std::move(pending_[i].second);
                pending_.erase(pending_.begin() + std::ptrdiff_t(i));
                if (engine) engine->Answer_Received(bytes);
            } else {
                ++i;
            }
        }
    }

    // Runs the worker's loop (one step, then 40 ms) until the scan ends;
    // `each_turn` may poke the engine between turns.
    void run(TMBusScanDecode& e, const std::function<void()>& each_turn = {}) {
        engine = &e;
        for (int turn = 0; e.InScan() && turn < 2'000'000; ++turn) {
            e.Run_Step();
            advance(40);
            if (each_turn) each_turn();
        }
    }

    // The M-Bus frames sent (everything but the analyzer commands).
    std::vector<Bytes> frames() const {
        std::vector<Bytes> out;
        for (const Bytes& b : sent)
            if (!b.empty() && (b[0] == 0x10 || b[0] == 0x68)) out.push_back(b);
        return out;
    }
    int count_text(std::string_view text) const {
        int n = 0;
        for (const Bytes& b : sent) n += is_text(b, text);
        return n;
    }

    std::uint32_t now() const { return now_; }
    const sim::Analyzer& analyzer() const { return *analyzer_; }

    std::vector<Bytes> sent;
    std::vector<std::uint32_t> sent_at;
    std::uint32_t latency = 20;
    std::function<bool(const Bytes&)> drop;  // datagrams the gateway ignores
    std::function<Bytes(const Bytes& request, const Bytes& reply)> rewrite;
    TMBusScanDecode* engine = nullptr;
    std::string opened_to;
    int opens = 0;
    int closes = 0;

  private:
    std::uint32_t now_;
    std::optional<sim::Analyzer> analyzer_;
    std::vector<std::pair<std::uint32_t, Bytes>> pending_;
};

}  // namespace vireon::test
