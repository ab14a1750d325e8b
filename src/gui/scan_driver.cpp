#include "gui/scan_driver.h"

#include <QMetaObject>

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
    // Called in the socket's receive thread: queued to the window's thread.
    // The window owns this drive, so it outlives every report.
    auto queued = [context, on_meter = std::move(on_meter)](std::size_t position) {
        if (!context || !on_meter) return;
        QMetaObject::invokeMethod(
            context, [on_meter, position] { on_meter(position); }, Qt::QueuedConnection);
    };
    return worker_->engine().Start_Scan_Wireless(settings, std::move(queued));
}

TMBusScanDecode& WorkerScanDriver::engine() {
    return worker_->engine();
}

}  // namespace vireon::gui
