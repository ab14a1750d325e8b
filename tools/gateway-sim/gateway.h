#pragma once
// One simulated gateway: its UDP services on one address around a device
// memory. The boot loader serves the boot ports; the application port hands
// each datagram to its services in turn (today the entry into the boot
// loader; the M-Bus analyzer and configuration modes join the same list).

#include <QObject>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <vector>

#include "options.h"
#include "update/boot_device.h"

namespace vireon::sim {

class ApplicationService {
  public:
    virtual ~ApplicationService() = default;
    // The reply to a datagram on the application port, or nothing when the
    // datagram is not for this service.
    virtual std::optional<boot::Bytes> handle(const boot::Peer& from,
                                              std::span<const std::uint8_t> datagram) = 0;
};

class Gateway : public QObject {
  public:
    explicit Gateway(const SimOptions& options);

    // Loads the memory files and binds every port; false with `error` set.
    bool start(std::string& error);
    void add_application_service(std::unique_ptr<ApplicationService> service);
    // Sends `bytes` from the application port to `to` after `delay_ms`.
    void send_application_later(const boot::Peer& to, std::vector<std::uint8_t> bytes,
                                int delay_ms);
    // Writes the whole device memory to the dump file, if one was given.
    bool write_dump(std::string& error) const;
    // Called each time the device returns to its application.
    std::function<void()> on_application_started;

    boot::BootDevice& device() { return device_; }

  private:
    void serve(QUdpSocket* socket, bool boot_port);
    void log(const std::string& line) const;

    SimOptions options_;
    boot::BootDevice device_;
    std::vector<std::unique_ptr<QUdpSocket>> sockets_;
    QUdpSocket* application_socket_ = nullptr;
    std::vector<std::unique_ptr<ApplicationService>> application_services_;
    int received_ = 0;
};

}  // namespace vireon::sim
