#include "analyzer_service.h"

#include <cstdio>

namespace vireon::sim {

std::optional<boot::Bytes> AnalyzerService::handle(const boot::Peer& from,
                                                   std::span<const std::uint8_t> datagram) {
    bool handled = false;
    auto reply = analyzer_.handle(datagram, handled);
    if (verbose_ && handled) {
        std::printf("gateway-sim: analyzer: %zu bytes in, %s\n", datagram.size(),
                    reply ? (std::to_string(reply->bytes.size()) + " bytes out after " +
                             std::to_string(reply->delay_ms) + " ms")
                                .c_str()
                          : "no answer");
        std::fflush(stdout);
    }
    if (!reply) return std::nullopt;
    if (reply->delay_ms == 0) return boot::Bytes(reply->bytes.begin(), reply->bytes.end());
    gateway_.send_application_later(from, reply->bytes, reply->delay_ms);
    return std::nullopt;
}

}  // namespace vireon::sim
