// The wireless scan of vireon-cli against the simulated gateway's
// configuration mode with an emulated Telit module, on loopback addresses of
// its own: set-up, meters listed, and a key entered for an encrypted meter
// makes its next telegram readable.

#include <gtest/gtest.h>

#include <regex>

#include "process.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace std::chrono_literals;
using test::Program;
using test::TempDir;

const std::filesystem::path kBin = VIREON_BIN_DIR;

constexpr const char* kMeters = R"(
wmeter
id 41000001
manufacturer KAM
type 7
records 04 13 39 30 00 00
wmeter
id 41000002
manufacturer ELS
type 3
security mode5
key 0102030405060708090A0B0C0D0E0F11
records 0C 14 27 04 85 02
wmeter
id 41000003
manufacturer DME
type 7
security mode7
key 000102030405060708090A0B0C0D0E0F
records 04 13 01 00 00 00
)";

// One meter's object of the printed list, by its application-layer address.
std::string meter_json(const std::string& json, const std::string& address) {
    const std::regex pattern("\\{\"c\": [^\\[]*\"ala\": \\{[^}]*\"address\": \"" + address +
                             "\"[^}]*\\}, \"rssi\": (-?\\d+), \"encrypted\": (true|false), "
                             "\"key\": (true|false), \"records\": (\\[\\]|\\[.*?\\}\\])");
    std::smatch m;
    if (!std::regex_search(json, m, pattern)) return {};
    return m[0];
}

TEST(WirelessScan, TelitOnLoopbackListsMetersAndDecryptsWithTheirKeys) {
    TempDir dir;
    test::write_text(dir / "meters.txt", kMeters);
    const std::string address = "127.0.63.1";
    Program gateway({(kBin / "gateway-sim").string(), "--address", address, "--lifetime", "120",
                     "--wireless-meters", (dir / "meters.txt").string(), "--air-interval", "150"});
    ASSERT_TRUE(gateway.wait_for_output("ready on " + address, 20s));

    const test::ProgramResult r =
        test::run_program({(kBin / "vireon-cli").string(), "wscan", "--gateway", address,
                           "--module", "telit", "--mode", "N1", "--channel", "3", "--seconds", "3",
                           "--key", "41000002=0102030405060708090A0B0C0D0E0F11", "--key",
                           "41000003=000102030405060708090A0B0C0D0E0F"},
                          60s);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"module\": \"telit\""), std::string::npos) << r.out;
    const std::string plain = meter_json(r.out, "41000001");
    const std::string mode5 = meter_json(r.out, "41000002");
    const std::string mode7 = meter_json(r.out, "41000003");
    ASSERT_FALSE(plain.empty()) << r.out;
    ASSERT_FALSE(mode5.empty()) << r.out;
    ASSERT_FALSE(mode7.empty()) << r.out;
    EXPECT_NE(plain.find("\"encrypted\": false"), std::string::npos);
    EXPECT_NE(plain.find("\"value\": \"12.345\""), std::string::npos) << plain;
    EXPECT_NE(mode5.find("\"encrypted\": false"), std::string::npos) << mode5;
    EXPECT_NE(mode5.find("\"value\": \"28504.27\""), std::string::npos) << mode5;
    EXPECT_NE(mode7.find("\"encrypted\": false"), std::string::npos) << mode7;
    EXPECT_NE(mode7.find("\"value\": \"0.001\""), std::string::npos) << mode7;
    // No key text is ever printed.
    for (const char* key :
         {"0102030405060708090A0B0C0D0E0F11", "000102030405060708090A0B0C0D0E0F"}) {
        EXPECT_EQ(r.out.find(key), std::string::npos);
        EXPECT_EQ(r.err.find(key), std::string::npos);
    }
}

TEST(WirelessScan, GatewayWithoutConfigurationModeIsReported) {
    const std::string address = "127.0.63.2";
    Program gateway({(kBin / "gateway-sim").string(), "--address", address, "--lifetime", "60"});
    ASSERT_TRUE(gateway.wait_for_output("ready on " + address, 20s));
    const test::ProgramResult r =
        test::run_program({(kBin / "vireon-cli").string(), "wscan", "--gateway", address, "--mode",
                           "T", "--seconds", "1"},
                          30s);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Error! Device Analyzer not found\nThe gateway at " + address +
                         " did not enter the configuration mode."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vireon
