#pragma once
// The gateway's configuration mode on its radio port: a socket of its own,
// the simulated radio module behind it, and the telegrams of the simulated
// wireless meters delivered to the peer that enabled the mode.

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <memory>
#include <string>

#include "radio_module.h"

namespace vireon::sim {

class RadioService {
  public:
    RadioService(SimModule module, std::vector<SimWirelessMeter> meters, int air_interval_ms,
                 bool verbose);
    // Binds the radio port; false with `error` set.
    bool start(std::uint32_t address, std::uint16_t port, std::string& error);

  private:
    void read_pending();
    void air();

    RadioModuleSim radio_;
    int air_interval_ms_;
    bool verbose_;
    std::unique_ptr<QUdpSocket> socket_;
    QTimer timer_;
    QHostAddress peer_;
    std::uint16_t peer_port_ = 0;
};

}  // namespace vireon::sim
