#include "update/icmp_echo.h"

#include <gtest/gtest.h>

namespace vireon {
namespace {

using namespace std::chrono_literals;

TEST(IcmpEcho, TheLocalHostAnswers) {
    const EchoResult r = icmp_echo("127.0.0.1", 400ms);
    if (r.reply == EchoReply::Error && r.error.find("not permitted") != std::string::npos) {
        GTEST_SKIP() << r.error;
    }
    EXPECT_EQ(r.reply, EchoReply::Replied) << r.error;
    // Payloads of other sizes are echoed too.
    EXPECT_EQ(icmp_echo("127.0.0.1", 400ms, 1).reply, EchoReply::Replied);
}

TEST(IcmpEcho, AddressesThatCannotBeUsedAreErrors) {
    // Host names are not looked up; the broadcast address of the loopback
    // net may not be sent to.
    for (const char* bad :
         {"", "localhost", "127.0.0.1.", "127.0.0.256", "127 .0.0.1", "127.255.255.255"}) {
        const EchoResult r = icmp_echo(bad, 400ms);
        EXPECT_EQ(r.reply, EchoReply::Error) << bad;
        EXPECT_FALSE(r.error.empty()) << bad;
    }
}

}  // namespace
}  // namespace vireon
