#include "net/scan_worker.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>
#include <chrono>

#include "update/ip_address.h"

namespace vireon::net {
namespace {

constexpr auto kStepInterval = std::chrono::milliseconds(40);
constexpr auto kIdleInterval = std::chrono::milliseconds(10);
constexpr int kReceiveBuffer = 8192;

}  // namespace

UdpScanLink::UdpScanLink() {
    thread_.setObjectName("scan listener");
    socket_ = new QUdpSocket;
    socket_->moveToThread(&thread_);
    QObject::connect(socket_, &QUdpSocket::readyRead, socket_, [this] { read_pending(); });
    thread_.start();
}

UdpScanLink::~UdpScanLink() {
    shutdown();
}

void UdpScanLink::shutdown() {
    if (!thread_.isRunning()) return;
    QMetaObject::invokeMethod(
        socket_,
        [this] {
            delete socket_;
            socket_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void UdpScanLink::set_receiver(std::function<void(std::span<const std::uint8_t>)> receiver) {
    receiver_ = std::move(receiver);
}

bool UdpScanLink::open(const std::string& gateway) {
    const auto address = parse_ipv4(gateway);
    gateway_ = address.value_or(0);
    peer_port_ = kAnalyzerPort;
    if (!address || !thread_.isRunning()) return false;
    bool bound = false;
    QMetaObject::invokeMethod(
        socket_,
        [this, &bound] {
            if (socket_->state() != QAbstractSocket::BoundState) {
                socket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
                socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                         QVariant(kReceiveBuffer));
            }
            bound = socket_->state() == QAbstractSocket::BoundState;
            local_port_ = bound ? socket_->localPort() : 0;
        },
        Qt::BlockingQueuedConnection);
    return bound;
}

bool UdpScanLink::open_wireless(const std::string& gateway, std::uint16_t port) {
    const auto address = parse_ipv4(gateway);
    gateway_ = address.value_or(0);
    peer_port_ = port;
    if (!address || !thread_.isRunning()) return false;
    bool bound = false;
    QMetaObject::invokeMethod(
        socket_,
        [this, &bound, port] {
            if (socket_->state() == QAbstractSocket::BoundState && socket_->localPort() != port)
                socket_->close();
            if (socket_->state() != QAbstractSocket::BoundState) {
                // The gateway's radio service answers to the port it is
                // reached on; other programs on this host may share it.
                socket_->bind(QHostAddress(QHostAddress::AnyIPv4), port,
                              QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
                socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                         QVariant(kReceiveBuffer));
            }
            bound = socket_->state() == QAbstractSocket::BoundState;
            local_port_ = bound ? socket_->localPort() : 0;
        },
        Qt::BlockingQueuedConnection);
    return bound;
}

void UdpScanLink::send(std::span<const std::uint8_t> datagram) {
    // Without a gateway address nothing goes out (0.0.0.0 would reach this host).
    if (!thread_.isRunning() || gateway_ == 0) return;
    const QByteArray bytes(reinterpret_cast<const char*>(datagram.data()),
                           qsizetype(datagram.size()));
    const QHostAddress to(gateway_.load());
    const std::uint16_t port = peer_port_;
    QMetaObject::invokeMethod(
        socket_, [this, bytes, to, port] { socket_->writeDatagram(bytes, to, port); },
        Qt::QueuedConnection);
}

void UdpScanLink::close() {
    if (!thread_.isRunning()) return;
    QMetaObject::invokeMethod(
        socket_, [this] { socket_->close(); }, Qt::BlockingQueuedConnection);
    local_port_ = 0;
}

void UdpScanLink::read_pending() {
    while (socket_->hasPendingDatagrams()) {
        const qint64 size = socket_->pendingDatagramSize();
        if (size < 0 || std::size_t(size) > kAnswerBufferSize) {
            // Longer than any answer: read and dropped, never cut to fit.
            socket_->readDatagram(nullptr, 0);
            continue;
        }
        const QNetworkDatagram d = socket_->receiveDatagram(size);
        bool ipv4 = false;
        const std::uint32_t from = d.senderAddress().toIPv4Address(&ipv4);
        // Only the gateway being talked to, from the port of its service, answers.
        if (!ipv4 || from != gateway_ || d.senderPort() != peer_port_) continue;
        const QByteArray data = d.data();
        if (receiver_)
            receiver_(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                std::size_t(data.size())));
    }
}

std::uint32_t SteadyScanClock::tick() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SteadyScanClock::pause(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ScanWorker::ScanWorker() {
    link_.set_receiver([this](std::span<const std::uint8_t> d) { engine_.Answer_Received(d); });
    thread_ = std::thread([this] { loop(); });
}

ScanWorker::~ScanWorker() {
    {
        std::lock_guard lock(mutex_);
        exit_ = true;
    }
    event_.notify_all();
    thread_.join();
    // No datagram may reach the engine once it is being destroyed.
    link_.shutdown();
}

void ScanWorker::set_run_event(bool signalled) {
    {
        std::lock_guard lock(mutex_);
        run_ = signalled;
    }
    event_.notify_all();
}

bool ScanWorker::start_scan(const WiredScanSettings& settings, QObject* context,
                            std::function<void(const ScanReport&)> on_progress) {
    auto progress = [context, on_progress = std::move(on_progress)](const ScanReport& r) {
        if (!context || !on_progress) return;
        QMetaObject::invokeMethod(
            context, [on_progress, r] { on_progress(r); }, Qt::QueuedConnection);
    };
    return engine_.Start_Scan(settings, std::move(progress));
}

bool ScanWorker::start_wireless_scan(const WirelessScanSettings& settings, QObject* context,
                                     std::function<void(std::size_t position)> on_meter) {
    auto callback = [context, on_meter = std::move(on_meter)](std::size_t position) {
        if (!context || !on_meter) return;
        QMetaObject::invokeMethod(
            context, [on_meter, position] { on_meter(position); }, Qt::QueuedConnection);
    };
    return engine_.Start_Scan_Wireless(settings, std::move(callback));
}

void ScanWorker::loop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            event_.wait(lock, [this] { return run_ || exit_; });
            if (exit_) return;
        }
        if (engine_.InScan()) {
            engine_.Run_Step();
            std::this_thread::sleep_for(kStepInterval);
        } else {
            std::this_thread::sleep_for(kIdleInterval);
        }
    }
}

}  // namespace vireon::net
