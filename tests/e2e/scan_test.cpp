// The wired M-Bus scan of vireon-cli against the simulated gateway's
// analyzer mode, on loopback addresses of its own.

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
const std::filesystem::path kSampleLine =
    std::filesystem::path(VIREON_SOURCE_DIR) / "tools/gateway-sim/samples/mbus_line.txt";

// The values of `"key": "..."` in the order printed.
std::vector<std::string> values_of(const std::string& json, const std::string& key) {
    std::vector<std::string> out;
    const std::regex pattern("\"" + key + "\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern);
         it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

struct SimulatedGateway {
    std::unique_ptr<Program> program;
    SimulatedGateway(const std::string& address, const std::filesystem::path& line) {
        std::vector<std::string> argv{(kBin / "gateway-sim").string(), "--address", address,
                                      "--lifetime", "900"};
        if (!line.empty()) {
            argv.push_back("--mbus-line");
            argv.push_back(line.string());
        }
        program = std::make_unique<Program>(argv);
        EXPECT_TRUE(program->wait_for_output("ready on " + address, 20s))
            << program->finish(5s).err;
    }
};

test::ProgramResult scan(const std::string& address, std::vector<std::string> options,
                         std::chrono::seconds limit) {
    std::vector<std::string> argv{(kBin / "vireon-cli").string(), "scan", "--gateway", address};
    argv.insert(argv.end(), options.begin(), options.end());
    return test::run_program(argv, limit);
}

TEST(Scan, SilentGatewayIsReportedAfterTheAnalyzerTimeout) {
    // One gateway without analyzer mode, and no gateway at all.
    SimulatedGateway no_analyzer("127.0.62.1", {});
    for (const char* address : {"127.0.62.1", "127.0.62.2"}) {
        const auto started = std::chrono::steady_clock::now();
        const test::ProgramResult r = scan(address, {}, 60s);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(r.exit_code, 1) << address;
        EXPECT_NE(r.err.find("Error! Device Analyzer not found"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // One second for the enable command, up to three for the disable.
        EXPECT_LT(took, 8s);
    }
}

TEST(Scan, SecondaryScanFindsEveryMeterOnceWithItsRecords) {
    TempDir dir;
    // Not the shipped line: a collision down to the last digit, a meter that
    // answers late, one reachable only by its secondary address.
    test::write_text(dir / "line.txt", R"(
meter
id 20000001
telegram more 04 13 01 00 00 00
telegram 04 13 02 00 00 00
meter
primary 9
id 20000002
delay 300
telegram 04 13 03 00 00 00
)");
    SimulatedGateway gateway("127.0.62.3", dir / "line.txt");
    const test::ProgramResult r = scan("127.0.62.3", {"--secondary", "--baud", "38400"}, 600s);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(values_of(r.out, "secondary"), (std::vector<std::string>{"20000001", "20000002"}));
    EXPECT_EQ(values_of(r.out, "data"),
              (std::vector<std::string>{"01000000", "02000000", "03000000"}));
    // Each meter's line, in order, each followed by a progress line.
    const auto first = r.err.find("ID = 20000001\nSearch depth: ");
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ID = 20000002\nSearch depth: ", first), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\"outcome\": \"complete\""), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Finish Scan By Secondary Address"), std::string::npos);
}

TEST(Scan, PrimaryScanOfTheSampleLine) {
    // A few addresses at the highest speed: the walk over all 251 addresses
    // is the engine's, covered in virtual time; here the programs and the
    // datagrams between them are what is tested.
    SimulatedGateway gateway("127.0.62.4", kSampleLine);
    const test::ProgramResult r =
        scan("127.0.62.4", {"--baud", "38400", "--addresses", "0-4"}, 120s);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(values_of(r.out, "secondary"),
              (std::vector<std::string>{"12345678", "12345690", "12345612"}));
    // Three telegrams of two records of the first meter, two of the third.
    EXPECT_EQ(values_of(r.out, "data").size(), 6u + 1 + 2);
    EXPECT_EQ(values_of(r.out, "outcome"), std::vector<std::string>{"complete"});
    EXPECT_NE(r.out.find("\"complete\": true"), std::string::npos) << r.out;
    std::size_t lines = 0, not_found = 0;
    for (std::size_t at = 0; (at = r.err.find("ID = ", at)) != std::string::npos; ++at) ++lines;
    for (std::size_t at = 0; (at = r.err.find("[NOT FOUND]", at)) != std::string::npos; ++at)
        ++not_found;
    EXPECT_EQ(lines, 5u);
    EXPECT_EQ(not_found, 2u);
    // stderr is no terminal here: the progress comes as plain lines, the last
    // one with every address done.
    EXPECT_NE(r.err.find("Addresses done: 5/5 - meters found: 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

// How a scan ended, in its JSON: a meter that sent its first telegram and
// then only corrupt ones is "partial" with the longer time-outs suggested.
TEST(Scan, AMeterWhoseFurtherTelegramNeverArrivesMakesThePrimaryScanPartial) {
    TempDir dir;
    test::write_text(dir / "line.txt", R"(
meter
primary 1
id 30000001
telegram more 04 13 01 00 00 00
telegram bad-checksum 04 13 02 00 00 00
meter
primary 2
id 30000002
telegram 04 13 03 00 00 00
)");
    SimulatedGateway gateway("127.0.62.5", dir / "line.txt");
    const test::ProgramResult r =
        scan("127.0.62.5", {"--baud", "38400", "--addresses", "0-3"}, 120s);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(values_of(r.out, "outcome"), std::vector<std::string>{"partial"});
    EXPECT_NE(r.out.find("\"complete\": false"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"failed_meters\": [1]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"suggest_longer_timeouts\": true"), std::string::npos) << r.out;
    EXPECT_EQ(values_of(r.out, "secondary"), (std::vector<std::string>{"30000001", "30000002"}));
}

// Ctrl-C during a scan: the JSON still comes, and says "aborted".
TEST(Scan, AnInterruptedScanSaysAborted) {
    SimulatedGateway gateway("127.0.62.6", kSampleLine);
    // The whole range, of which the first addresses are enough.
    test::Program p(
        {(kBin / "vireon-cli").string(), "scan", "--gateway", "127.0.62.6", "--baud", "38400"});
    ASSERT_TRUE(p.wait_for_error_output("ID = 2", 60s));
    p.interrupt();
    const test::ProgramResult r = p.finish(60s);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(values_of(r.out, "outcome"), std::vector<std::string>{"aborted"});
    EXPECT_NE(r.out.find("\"complete\": false"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("vireon-cli scan: aborted"), std::string::npos) << r.err;
}

TEST(Scan, AMeterAnsweringAnApplicationErrorIsPrintedWithIt) {
    TempDir dir;
    test::write_text(dir / "line.txt", R"(
meter
primary 1
id 10000001
telegram application-error 2
meter
primary 2
id 10000002
telegram 04 13 05 00 00 00
)");
    SimulatedGateway gateway("127.0.62.7", dir / "line.txt");
    const test::ProgramResult r =
        scan("127.0.62.7", {"--baud", "38400", "--addresses", "0-2"}, 120s);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(
        r.out.find(R"("application_error": {"code": 2, "text": "Buffer too long, truncated"}, )"
                   R"("records": [])"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(values_of(r.out, "secondary"), (std::vector<std::string>{"", "10000002"}));
    EXPECT_EQ(values_of(r.out, "data"), std::vector<std::string>{"05000000"});
}

}  // namespace
}  // namespace vireon
