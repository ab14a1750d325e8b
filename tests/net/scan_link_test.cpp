// The UDP link of the scan: which datagrams reach the engine.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <chrono>
#include <mutex>
#include <thread>

#include "net/scan_worker.h"

namespace vireon {
namespace {

using namespace std::chrono_literals;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_net";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct Received {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> datagrams;
    std::size_t count() {
        std::lock_guard lock(mutex);
        return datagrams.size();
    }
};

bool wait_for(Received& r, std::size_t n) {
    for (int i = 0; i < 200 && r.count() < n; ++i) std::this_thread::sleep_for(10ms);
    return r.count() >= n;
}

TEST(ScanLink, OnlyTheGatewaysAnalyzerPortIsHeardAndOversizedDatagramsAreDropped) {
    application();
    const QHostAddress gateway_address("127.0.63.1");
    QUdpSocket gateway, other_port, other_host;
    ASSERT_TRUE(gateway.bind(gateway_address, kAnalyzerPort));
    ASSERT_TRUE(other_port.bind(gateway_address, 0));
    ASSERT_TRUE(other_host.bind(QHostAddress("127.0.63.2"), kAnalyzerPort));

    net::UdpScanLink link;
    Received received;
    link.set_receiver([&](std::span<const std::uint8_t> d) {
        std::lock_guard lock(received.mutex);
        received.datagrams.emplace_back(d.begin(), d.end());
    });
    ASSERT_TRUE(link.open("127.0.63.1"));
    const std::uint8_t request[] = {0x10, 0x7B, 0x01, 0x7C, 0x16};
    link.send(request);
    ASSERT_TRUE(gateway.waitForReadyRead(2000));
    const QNetworkDatagram sent = gateway.receiveDatagram();
    EXPECT_EQ(sent.data(), QByteArray(reinterpret_cast<const char*>(request), 5));
    const QHostAddress loopback("127.0.0.1");
    const quint16 port = link.local_port();
    ASSERT_NE(port, 0);

    // In order: a stranger's port, a stranger's host, one byte too many,
    // exactly the buffer, and a plain acknowledge.
    other_port.writeDatagram(QByteArray(1, char(0xE5)), loopback, port);
    other_host.writeDatagram(QByteArray(1, char(0xE5)), loopback, port);
    gateway.writeDatagram(QByteArray(int(kAnswerBufferSize) + 1, 'x'), loopback, port);
    gateway.writeDatagram(QByteArray(int(kAnswerBufferSize), 'y'), loopback, port);
    gateway.writeDatagram(QByteArray(1, char(0xE5)), loopback, port);
    ASSERT_TRUE(wait_for(received, 2));
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(received.mutex);
    ASSERT_EQ(received.datagrams.size(), 2u);
    EXPECT_EQ(received.datagrams[0], std::vector<std::uint8_t>(kAnswerBufferSize, 'y'));
    EXPECT_EQ(received.datagrams[1], std::vector<std::uint8_t>{0xE5});
}

TEST(ScanLink, AnAddressThatIsNoIPv4DoesNotOpen) {
    application();
    net::UdpScanLink link;
    EXPECT_FALSE(link.open("gateway.local"));
    link.send(std::vector<std::uint8_t>{1});  // goes nowhere, harms nothing
    link.close();
}

}  // namespace
}  // namespace vireon
