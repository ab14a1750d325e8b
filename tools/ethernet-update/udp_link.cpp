#include "udp_link.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>

namespace vireon::updater {

bool UdpLink::open(std::string& error) {
    if (!socket_.bind(QHostAddress::AnyIPv4, 0)) {
        error = socket_.errorString().toStdString();
        return false;
    }
    return true;
}

bool UdpLink::send(const boot::Endpoint& to, std::span<const std::uint8_t> bytes,
                   std::string& error) {
    const qint64 n = socket_.writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                                           qint64(bytes.size()), QHostAddress(to.address), to.port);
    if (n != qint64(bytes.size())) {
        error = socket_.errorString().toStdString();
        return false;
    }
    return true;
}

std::optional<boot::Datagram> UdpLink::receive(std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram d =
                socket_.receiveDatagram(boot::kHeaderSize + boot::kMaxPayload + boot::kCrcSize + 1);
            if (!d.isValid()) break;
            bool ipv4 = false;
            const quint32 from = d.senderAddress().toIPv4Address(&ipv4);
            if (!ipv4 || d.senderPort() <= 0) continue;
            const QByteArray data = d.data();
            return boot::Datagram{{from, static_cast<std::uint16_t>(d.senderPort())},
                                  boot::Bytes(data.begin(), data.end())};
        }
        const qint64 left = timeout.count() - clock.elapsed();
        if (left <= 0 || !socket_.waitForReadyRead(int(left))) return std::nullopt;
    }
}

}  // namespace vireon::updater
