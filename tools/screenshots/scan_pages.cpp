#include "scan_pages.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <optional>
#include <vector>

#include "gui/scan_decode.h"
#include "mbus_line.h"
#include "radio_module.h"

namespace vireon::screenshots {
namespace {

constexpr const char* kLine = R"(
meter
primary 1
id 12345678
manufacturer KAM
version 1
medium 4
telegram 04 06 27 04 85 02 02 5A 12 01
meter
primary 3
id 12345690
manufacturer ZRI
version 3
medium 7
telegram 0C 13 45 23 01 00
meter
primary 7
id 00000099
manufacturer ELS
medium 3
telegram 0C 13 99 01 00 00
)";

constexpr const char* kRadio = R"(
wmeter
id 11111111
manufacturer KAM
version 1
type 7
signal 80
records 04 13 39 30 00 00 2F 2F 2F
wmeter
id 22222222
manufacturer ELS
version 2
type 3
signal 100
security mode5
key 0102030405060708090A0B0C0D0E0F11
records 0C 14 27 04 85 02 02 FD 17 00 00
wmeter
id 33333333
manufacturer DME
version 3
type 4
signal 64
records 04 06 12 00 00 00
)";

// The simulated gateway answers after 20 ms; the clock moves only when the
// loop turns, and reports reach the window as soon as they are made.
class SimDriver : public gui::ScanDriver, public ScanClock, public ScanLink {
  public:
    SimDriver()
        : analyzer_(sim::parse_mbus_line(kLine).meters),
          radio_(sim::SimModule::Telit, sim::parse_wireless_meters(kRadio).meters) {}

    void set_run_event(bool) override {}
    bool start_wired(const WiredScanSettings& s, QObject*,
                     std::function<void(const ScanReport&)> on_progress) override {
        progress_ = std::move(on_progress);
        return engine_.Start_Scan(s, [this](const ScanReport& r) { reports_.push_back(r); });
    }
    bool start_wireless(const WirelessScanSettings& s, QObject*,
                        std::function<void(std::size_t)> on_meter) override {
        on_meter_ = std::move(on_meter);
        return engine_.Start_Scan_Wireless(s, [this](std::size_t p) { meters_.push_back(p); });
    }
    TMBusScanDecode& engine() override { return engine_; }

    std::uint32_t tick() override { return now_; }
    void pause(std::uint32_t ms) override { advance(ms); }
    bool open(const std::string&) override { return true; }
    void close() override {}
    void send(std::span<const std::uint8_t> datagram) override {
        bool handled = false;
        if (auto r = analyzer_.handle(datagram, handled)) {
            pending_.push_back({now_ + 20 + std::uint32_t(r->delay_ms), r->bytes});
        } else if (auto reply = radio_.handle(datagram)) {
            pending_.push_back({now_ + 20, *reply});
        }
    }

    void run_until(const std::function<bool()>& done) {
        for (int turn = 0; engine_.InScan() && !done() && turn < 1'000'000; ++turn) {
            engine_.Run_Step();
            advance(40);
            deliver();
        }
    }
    void air() {
        for (const Bytes& d : radio_.broadcast()) engine_.Answer_Received(d);
        deliver();
    }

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
    void deliver() {
        for (const ScanReport& r : reports_)
            if (progress_) progress_(r);
        reports_.clear();
        for (const std::size_t p : meters_)
            if (on_meter_) on_meter_(p);
        meters_.clear();
    }

    sim::Analyzer analyzer_;
    sim::RadioModuleSim radio_;
    TMBusScanDecode engine_{*this, *this};
    std::uint32_t now_ = 1000;
    std::vector<std::pair<std::uint32_t, Bytes>> pending_;
    std::vector<ScanReport> reports_;
    std::vector<std::size_t> meters_;
    std::function<void(const ScanReport&)> progress_;
    std::function<void(std::size_t)> on_meter_;
};

}  // namespace

std::unique_ptr<QWidget> scan_window_at(Session& session, const std::string& page) {
    if (page != "wired-scan" && page != "wireless-grid") return nullptr;
    auto owned = std::make_unique<SimDriver>();
    SimDriver* driver = owned.get();
    auto window = std::make_unique<gui::TFScanDecode>(session, nullptr, std::move(owned));
    window->setObjectName(QStringLiteral("TFScanDecode"));
    window->resize(1000, 680);
    window->show();
    if (page == "wired-scan") {
        window->CB_Baudrate->setCurrentText(QStringLiteral("9600"));
        window->Btn_Start->click();
        driver->run_until([&] { return window->LB_Devices->count() >= 24; });
    } else {
        window->RB_Wireless->setChecked(true);
        window->Btn_Start->click();
        driver->run_until([&] { return driver->engine().Wireless_Listening(); });
        driver->air();
        window->select_meter_row(0);
    }
    QApplication::processEvents();
    return window;
}

}  // namespace vireon::screenshots
