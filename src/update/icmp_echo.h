#pragma once
// ICMP echo over IPv4: the update window's proof that the device is there.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vireon {

enum class EchoReply {
    Replied,     // the device itself answered with our bytes
    NotReplied,  // no answer within the time-out
    Error,       // the address cannot be used, or echo is not possible here
};

struct EchoResult {
    EchoReply reply = EchoReply::NotReplied;
    std::string error;  // why, for Error
};

// Sends one echo request with `payload_size` bytes to `address` (a dotted
// IPv4 literal; host names are not looked up) and waits at most `timeout`
// for the answer. Only an echo reply from that address, with our
// identifier, sequence number and payload, counts. Uses an unprivileged ICMP
// datagram socket where the system allows it and a raw socket otherwise.
EchoResult icmp_echo(std::string_view address, std::chrono::milliseconds timeout,
                     std::size_t payload_size = 1024);

}  // namespace vireon
