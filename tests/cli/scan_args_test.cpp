// vireon-cli scan refuses bad options before it sends anything.

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace vireon {
namespace {

TEST(CliScan, BadOptionsAreRefusedWithTheirReason) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"", "--gateway IP is required"},
        {"--gateway 192.168.2", "--gateway needs a dotted IPv4 address: 192.168.2"},
        {"--gateway gw.local", "--gateway needs a dotted IPv4 address: gw.local"},
        {"--gateway 127.0.0.1 --baud 1000", "--baud is one of 300, 600"},
        {"--gateway 127.0.0.1 --parity mark", "--parity is none, even or odd"},
        {"--gateway 127.0.0.1 --cut-after 0", "--cut-after needs a number of telegrams"},
        {"--gateway 127.0.0.1 --cut-after x", "--cut-after needs a number of telegrams"},
        {"--gateway 127.0.0.1 --cut-after 251",
         "--cut-after needs a number of telegrams from 1 to 250 (a meter of the network reads at "
         "most 250)"},
        {"--gateway 127.0.0.1 --fixed-c 6x", "--fixed-c is 5x or 7x"},
        {"--gateway 127.0.0.1 --primary", "unexpected argument --primary"},
        {"--gateway 127.0.0.1 --addresses 5-4", "--addresses needs FIRST-LAST within 0-250"},
        {"--gateway 127.0.0.1 --addresses 0-251", "--addresses needs FIRST-LAST within 0-250"},
        {"--gateway 127.0.0.1 --addresses x", "--addresses needs FIRST-LAST within 0-250"},
        {"--gateway", "option --gateway needs a value"},
    };
    for (const auto& c : cases) {
        const test::CliRun run = test::run_cli(std::string("scan ") + c.arguments);
        EXPECT_EQ(run.exit_code, 2) << c.arguments;
        EXPECT_NE(run.out.find(std::string("vireon-cli scan: ") + c.message), std::string::npos)
            << c.arguments << "\n"
            << run.out;
    }
}

}  // namespace
}  // namespace vireon
