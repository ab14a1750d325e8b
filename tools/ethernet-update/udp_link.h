#pragma once
// The updater's datagram link to the gateway: one UDP socket on a port the
// system chooses. Used from the thread that runs the update.

#include <QUdpSocket>

#include "update/updater.h"

namespace vireon::updater {

class UdpLink : public boot::DatagramLink {
  public:
    // False with `error` set when no socket could be opened.
    bool open(std::string& error);
    bool send(const boot::Endpoint& to, std::span<const std::uint8_t> bytes,
              std::string& error) override;
    std::optional<boot::Datagram> receive(std::chrono::milliseconds timeout) override;

  private:
    QUdpSocket socket_;
};

}  // namespace vireon::updater
