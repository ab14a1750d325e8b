#include "gui/scan_driver.h"

#include "net/scan_worker.h"

namespace vireon::gui {

WorkerScanDriver::WorkerScanDriver() : worker_(std::make_unique<net::ScanWorker>()) {}
WorkerScanDriver::~WorkerScanDriver() = default;

void WorkerScanDriver::set_run_event(bool signalled) {
    worker_->set_run_event(signalled);
}

bool WorkerScanDriver::start_wired(const WiredScanSettings& settings, QObject* context,
                                   std::function<void(const ScanReport&)> on_progress) {
    return worker_->start_scan(settings, context, std::move(on_progress));
}

bool WorkerScanDriver::start_wireless(const WirelessScanSettings& settings, QObject* context,
                                      std::function<void(std::size_t)> on_meter) {
    return worker_->start_wireless_scan(settings, context, std::move(on_meter));
}

TMBusScanDecode& WorkerScanDriver::engine() {
    return worker_->engine();
}

}  // namespace vireon::gui
