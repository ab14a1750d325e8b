#pragma once
// What the Scan & Decode window needs of the scan engine's drive: the run
// event, starting a wired or wireless scan with its reports delivered on the
// window's thread, and the engine itself. The program drives the engine from
// the worker thread over UDP; tests drive it in virtual time.

#include <QObject>
#include <functional>
#include <memory>

#include "mbus/scan_engine.h"

namespace vireon::net {
class ScanWorker;
}

namespace vireon::gui {

class ScanDriver {
  public:
    virtual ~ScanDriver() = default;
    virtual void set_run_event(bool signalled) = 0;
    // Each report reaches `on_progress` on the thread of `context`, in order.
    // False while a scan runs.
    virtual bool start_wired(const WiredScanSettings& settings, QObject* context,
                             std::function<void(const ScanReport&)> on_progress) = 0;
    // Each meter update reaches `on_meter` on the thread of `context`.
    virtual bool start_wireless(const WirelessScanSettings& settings, QObject* context,
                                std::function<void(std::size_t)> on_meter) = 0;
    virtual TMBusScanDecode& engine() = 0;
};

// The program's drive: the worker thread and the UDP link.
class WorkerScanDriver : public ScanDriver {
  public:
    WorkerScanDriver();
    ~WorkerScanDriver() override;
    void set_run_event(bool signalled) override;
    bool start_wired(const WiredScanSettings& settings, QObject* context,
                     std::function<void(const ScanReport&)> on_progress) override;
    bool start_wireless(const WirelessScanSettings& settings, QObject* context,
                        std::function<void(std::size_t)> on_meter) override;
    TMBusScanDecode& engine() override;

  private:
    std::unique_ptr<net::ScanWorker> worker_;
};

}  // namespace vireon::gui
