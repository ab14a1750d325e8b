#include "update/icmp_echo.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "update/ip_address.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vireon {

#ifdef _WIN32

EchoResult icmp_echo(std::string_view, std::chrono::milliseconds, std::size_t) {
    return {EchoReply::Error, "ICMP echo is not available on this platform"};
}

#else

namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::size_t kIcmpHeader = 8;

std::uint16_t internet_checksum(const std::vector<std::uint8_t>& b) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) sum += std::uint32_t(b[i] << 8 | b[i + 1]);
    if (b.size() % 2) sum += std::uint32_t(b.back() << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

std::string system_error(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

}  // namespace

EchoResult icmp_echo(std::string_view address, std::chrono::milliseconds timeout,
                     std::size_t payload_size) {
    const std::optional<std::uint32_t> target = parse_ipv4(address);
    if (!target)
        return {EchoReply::Error, "\"" + std::string(address) + "\" is not an IPv4 address"};

    // Datagram sockets need no privilege where net.ipv4.ping_group_range
    // allows them; the kernel then owns the identifier and filters replies.
    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        const int dgram_error = errno;
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) {
            return {EchoReply::Error,
                    system_error("ICMP echo is not permitted (datagram socket", dgram_error) +
                        "; " + system_error("raw socket", errno) + ")"};
        }
        raw = true;
    }
    Socket socket(fd);

    static std::atomic<std::uint16_t> sequence{0};
    static const std::uint16_t identifier = static_cast<std::uint16_t>(std::random_device{}());
    const std::uint16_t seq = ++sequence;
    std::vector<std::uint8_t> packet(kIcmpHeader + payload_size);
    packet[0] = kEchoRequest;
    packet[4] = std::uint8_t(identifier >> 8);
    packet[5] = std::uint8_t(identifier);
    packet[6] = std::uint8_t(seq >> 8);
    packet[7] = std::uint8_t(seq);
    // The payload carries the sequence number, so that a late answer to an
    // earlier request never matches.
    for (std::size_t i = 0; i < payload_size; ++i) {
        packet[kIcmpHeader + i] = static_cast<std::uint8_t>('a' + (i + seq) % 23);
    }
    const std::uint16_t sum = internet_checksum(packet);
    packet[2] = std::uint8_t(sum >> 8);
    packet[3] = std::uint8_t(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(*target);
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) < 0) {
        return {EchoReply::Error, system_error("the echo request cannot be sent", errno)};
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint8_t> buffer(packet.size() + 128);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {EchoReply::NotReplied, {}};
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {EchoReply::NotReplied, {}};
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return {EchoReply::NotReplied, {}};
        }
        if (ntohl(from.sin_addr.s_addr) != *target) continue;  // not the device
        std::size_t at = 0;
        if (raw) {  // a raw socket hands over the IP header too
            if (n < 1) continue;
            at = std::size_t(buffer[0] & 0x0F) * 4;
        }
        if (std::size_t(n) != at + packet.size()) continue;
        const std::uint8_t* icmp = buffer.data() + at;
        if (icmp[0] != kEchoReply || icmp[1] != 0) continue;
        // The kernel sets the identifier of a datagram socket and matches it.
        if (raw && (icmp[4] != packet[4] || icmp[5] != packet[5])) continue;
        if (icmp[6] != packet[6] || icmp[7] != packet[7]) continue;
        if (std::memcmp(icmp + kIcmpHeader, packet.data() + kIcmpHeader, payload_size) != 0)
            continue;
        return {EchoReply::Replied, {}};
    }
}

#endif

}  // namespace vireon
