#pragma once
// The real drive of the scan engine: a worker thread that runs one step of
// the state machine per turn while a scan runs, and the UDP link to the
// gateway's analyzer port, whose socket lives in a listener thread of its
// own and hands every datagram from the gateway to the engine.

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "mbus/scan_engine.h"

class QUdpSocket;

namespace vireon::net {

class UdpScanLink : public ScanLink {
  public:
    UdpScanLink();
    ~UdpScanLink() override;

    // Called in the listener thread with each datagram that came from the
    // gateway's analyzer port.
    void set_receiver(std::function<void(std::span<const std::uint8_t>)> receiver);
    // Binds the socket (a port the system chooses) unless it is bound, and
    // takes `gateway` as the only peer whose datagrams count.
    bool open(const std::string& gateway) override;
    // Binds the socket to `port` (replacing a binding to another port) and
    // takes `gateway`, from that same port, as the only peer that counts.
    bool open_wireless(const std::string& gateway, std::uint16_t port) override;
    void send(std::span<const std::uint8_t> datagram) override;
    void close() override;
    // Ends the listener thread; nothing is received afterwards.
    void shutdown();
    std::uint16_t local_port() const { return local_port_; }

  private:
    void read_pending();

    QThread thread_;
    QUdpSocket* socket_ = nullptr;  // lives in thread_
    std::function<void(std::span<const std::uint8_t>)> receiver_;
    std::atomic<std::uint32_t> gateway_{0};  // IPv4, host order; 0 = none
    std::atomic<std::uint16_t> peer_port_{kAnalyzerPort};
    std::atomic<std::uint16_t> local_port_{0};
};

class SteadyScanClock : public ScanClock {
  public:
    std::uint32_t tick() override;
    void pause(std::uint32_t milliseconds) override;
};

class ScanWorker {
  public:
    ScanWorker();
    ~ScanWorker();
    ScanWorker(const ScanWorker&) = delete;
    ScanWorker& operator=(const ScanWorker&) = delete;

    // The run event: the loop turns only while it is set (the window sets it
    // when shown and resets it when closed).
    void set_run_event(bool signalled);
    // Starts a wired scan; each progress report is delivered on the thread
    // of `context`, in the order produced; `context` outlives the worker.
    // False while a scan runs.
    bool start_scan(const WiredScanSettings& settings, QObject* context,
                    std::function<void(const ScanReport&)> on_progress);

    // Starts a wireless scan; the meter callback is delivered on the thread
    // of `context`. False while a scan runs.
    bool start_wireless_scan(const WirelessScanSettings& settings, QObject* context,
                             std::function<void(std::size_t position)> on_meter);

    TMBusScanDecode& engine() { return engine_; }
    const UdpScanLink& link() const { return link_; }

  private:
    void loop();

    SteadyScanClock clock_;
    UdpScanLink link_;
    TMBusScanDecode engine_{clock_, link_};
    std::mutex mutex_;
    std::condition_variable event_;
    bool run_ = false;
    bool exit_ = false;
    std::thread thread_;
};

}  // namespace vireon::net
