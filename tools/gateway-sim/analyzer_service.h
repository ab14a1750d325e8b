#pragma once
// The analyzer mode on the gateway's application port.

#include "gateway.h"
#include "mbus_line.h"

namespace vireon::sim {

class AnalyzerService : public ApplicationService {
  public:
    AnalyzerService(Gateway& gateway, std::vector<SimMeter> meters, bool verbose)
        : gateway_(gateway), analyzer_(std::move(meters)), verbose_(verbose) {}
    std::optional<boot::Bytes> handle(const boot::Peer& from,
                                      std::span<const std::uint8_t> datagram) override;

  private:
    Gateway& gateway_;
    Analyzer analyzer_;
    bool verbose_;
};

}  // namespace vireon::sim
