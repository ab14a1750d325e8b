#include "radio_service.h"

#include <QNetworkDatagram>
#include <cstdio>

namespace vireon::sim {

RadioService::RadioService(SimModule module, std::vector<SimWirelessMeter> meters,
                           int air_interval_ms, bool verbose)
    : radio_(module, std::move(meters)), air_interval_ms_(air_interval_ms), verbose_(verbose) {}

bool RadioService::start(std::uint32_t address, std::uint16_t port, std::string& error) {
    socket_ = std::make_unique<QUdpSocket>();
    // The configurator binds the same port number on its side; on one host
    // both sockets share it.
    if (!socket_->bind(QHostAddress(address), port,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        error = "cannot bind the radio port " + std::to_string(port) + ": " +
                socket_->errorString().toStdString();
        return false;
    }
    QObject::connect(socket_.get(), &QUdpSocket::readyRead, socket_.get(),
                     [this] { read_pending(); });
    QObject::connect(&timer_, &QTimer::timeout, socket_.get(), [this] { air(); });
    timer_.start(air_interval_ms_);
    return true;
}

void RadioService::read_pending() {
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        const QByteArray data = d.data();
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
        const bool was_on = radio_.configuration_mode();
        const auto reply = radio_.handle(bytes);
        if (!was_on && radio_.configuration_mode()) {
            peer_ = d.senderAddress();
            peer_port_ = std::uint16_t(d.senderPort());
        }
        if (verbose_) {
            std::printf(
                "gateway-sim: radio: %zu bytes in, %s\n", bytes.size(),
                reply ? (std::to_string(reply->size()) + " bytes out").c_str() : "no answer");
            if (!radio_.refused().empty())
                std::printf("gateway-sim: radio: %zu commands refused so far\n",
                            radio_.refused().size());
            std::fflush(stdout);
        }
        if (reply)
            socket_->writeDatagram(reinterpret_cast<const char*>(reply->data()),
                                   qint64(reply->size()), d.senderAddress(),
                                   quint16(d.senderPort()));
    }
}

void RadioService::air() {
    if (peer_port_ == 0) return;
    for (const Bytes& telegram : radio_.broadcast())
        socket_->writeDatagram(reinterpret_cast<const char*>(telegram.data()),
                               qint64(telegram.size()), peer_, peer_port_);
}

}  // namespace vireon::sim
