#include "gateway.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <cstdio>

#include "core/atomic_file.h"
#include "update/ip_address.h"

namespace vireon::sim {
namespace {

// The boot loader's own entry: EnterBoot while the application runs.
class BootEntryService : public ApplicationService {
  public:
    explicit BootEntryService(boot::BootDevice& device) : device_(device) {}
    std::optional<boot::Bytes> handle(const boot::Peer& from,
                                      std::span<const std::uint8_t> datagram) override {
        return device_.handle(boot::Port::Application, from, datagram);
    }

  private:
    boot::BootDevice& device_;
};

}  // namespace

Gateway::Gateway(const SimOptions& options) : options_(options), device_(options.device) {
    add_application_service(std::make_unique<BootEntryService>(device_));
}

void Gateway::add_application_service(std::unique_ptr<ApplicationService> service) {
    application_services_.push_back(std::move(service));
}

bool Gateway::start(std::string& error) {
    for (const MemoryLoad& load : options_.loads) {
        std::string bytes;
        if (const ReadResult read = read_regular_file(load.file, bytes, device_.memory().size());
            !read.ok()) {
            error = read.status == ReadStatus::TooLarge
                        ? load.file.string() + " does not fit in the device memory"
                        : "cannot read " + load.file.string() + ": " + read.reason;
            return false;
        }
        if (!device_.load(
                load.address,
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
            error = load.file.string() + " does not fit in the device memory at its address";
            return false;
        }
    }
    const QHostAddress address(options_.address);
    std::vector<std::pair<std::uint16_t, bool>> ports{{options_.boot_port, true},
                                                      {options_.application_port, false}};
    if (options_.boot_port_sec != 0) ports.emplace_back(options_.boot_port_sec, true);
    for (auto [port, boot_port] : ports) {
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(address, port)) {
            error = "cannot listen on " + format_ipv4(options_.address) + " port " +
                    std::to_string(port) + ": " + socket->errorString().toStdString();
            return false;
        }
        QUdpSocket* s = socket.get();
        if (!boot_port) application_socket_ = s;
        connect(s, &QUdpSocket::readyRead, this, [this, s, boot_port] { serve(s, boot_port); });
        sockets_.push_back(std::move(socket));
    }
    return true;
}

void Gateway::send_application_later(const boot::Peer& to, std::vector<std::uint8_t> bytes,
                                     int delay_ms) {
    QTimer::singleShot(delay_ms, this, [this, to, bytes = std::move(bytes)] {
        if (!application_socket_) return;
        application_socket_->writeDatagram(reinterpret_cast<const char*>(bytes.data()),
                                           qint64(bytes.size()), QHostAddress(to.address),
                                           quint16(to.port));
    });
}

void Gateway::serve(QUdpSocket* socket, bool boot_port) {
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram d =
            socket->receiveDatagram(boot::kHeaderSize + boot::kMaxPayload + boot::kCrcSize + 1);
        if (!d.isValid()) return;
        bool ipv4 = false;
        const boot::Peer peer{d.senderAddress().toIPv4Address(&ipv4),
                              static_cast<std::uint16_t>(d.senderPort())};
        if (!ipv4) continue;
        ++received_;
        if (options_.drop_every > 0 && received_ % options_.drop_every == 0) {
            log("dropped datagram " + std::to_string(received_));
            continue;
        }
        const QByteArray data = d.data();
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                              std::size_t(data.size()));
        const int starts_before = device_.application_starts();
        std::optional<boot::Bytes> reply;
        if (boot_port) {
            reply = device_.handle(boot::Port::Boot, peer, bytes);
        } else {
            for (auto& service : application_services_) {
                if ((reply = service->handle(peer, bytes))) break;
            }
        }
        if (options_.verbose) {
            const auto frame = boot::decode(bytes);
            log("port " + std::to_string(socket->localPort()) + " from " +
                format_ipv4(peer.address) + ":" + std::to_string(peer.port) + " command " +
                (frame ? std::to_string(frame->command) : std::string("?")) +
                (reply ? " answered" : " not answered"));
        }
        if (reply) {
            socket->writeDatagram(reinterpret_cast<const char*>(reply->data()),
                                  qint64(reply->size()), d.senderAddress(),
                                  quint16(d.senderPort()));
        }
        if (device_.application_starts() != starts_before && on_application_started) {
            on_application_started();
        }
    }
}

bool Gateway::write_dump(std::string& error) const {
    if (options_.dump.empty()) return true;
    const auto memory = device_.memory();
    const WriteResult r = write_file_atomic(
        options_.dump,
        std::string_view(reinterpret_cast<const char*>(memory.data()), memory.size()));
    error = r.error;
    return r.ok;
}

void Gateway::log(const std::string& line) const {
    std::printf("gateway-sim: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace vireon::sim
