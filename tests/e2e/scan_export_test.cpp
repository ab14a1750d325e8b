// vireon-cli scan --export and wscan --export --append against the simulated
// gateway: the wired and the wireless meters end up in one M_Bus.xml, which
// the M-Bus editor reads and the compiler compiles.

#include <gtest/gtest.h>

#include "compiler/compile.h"
#include "mbus/mbus_network.h"
#include "process.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace std::chrono_literals;
using test::Program;
using test::TempDir;

const std::filesystem::path kBin = VIREON_BIN_DIR;

constexpr const char* kLine = R"(
meter
primary 1
id 12345678
manufacturer KAM
version 1
medium 4
telegram 04 06 27 04 85 02 02 5A 12 01
meter
primary 5
id 87654321
manufacturer ZRI
version 3
medium 7
telegram 0C 13 45 23 01 00
)";

constexpr const char* kRadio = R"(
wmeter
id 41000001
manufacturer KAM
type 7
records 04 13 39 30 00 00
)";

TEST(ScanExport, WiredThenWirelessIntoOneNetworkThatCompiles) {
    TempDir dir;
    test::write_text(dir / "line.txt", kLine);
    test::write_text(dir / "radio.txt", kRadio);
    const std::filesystem::path conf = dir / "Conf";
    std::filesystem::create_directories(conf);
    const std::filesystem::path file = conf / "M_Bus.xml";
    const std::string address = "127.0.64.1";
    Program gateway({(kBin / "gateway-sim").string(), "--address", address, "--lifetime", "300",
                     "--mbus-line", (dir / "line.txt").string(), "--wireless-meters",
                     (dir / "radio.txt").string(), "--air-interval", "150"});
    ASSERT_TRUE(gateway.wait_for_output("ready on " + address, 20s));

    // A file that is there is replaced without --append.
    test::write_text(file, "<M-Bus_Network><Nodo Descrizione=\"old\"/></M-Bus_Network>");
    const test::ProgramResult wired = test::run_program(
        {(kBin / "vireon-cli").string(), "scan", "--gateway", address, "--secondary", "--baud",
         "38400", "--snd-nke", "--export", file.string()},
        300s);
    ASSERT_EQ(wired.exit_code, 0) << wired.err;
    const test::ProgramResult wireless =
        test::run_program({(kBin / "vireon-cli").string(), "wscan", "--gateway", address, "--mode",
                           "T", "--seconds", "2", "--export", file.string(), "--append"},
                          60s);
    ASSERT_EQ(wireless.exit_code, 0) << wireless.err;

    MBusNetwork net;
    ASSERT_FALSE(load_network(file, net).stopped());
    ASSERT_EQ(net.size(), 3u);
    EXPECT_TRUE(net[0].wired());
    EXPECT_EQ(net[0].Node_ID_Type, 1);
    EXPECT_EQ(net[0].Node_ID_Secondary, 12345678);
    EXPECT_EQ(net[0].Send_SNK, 1);
    EXPECT_EQ(net[0].Var_List.size(), 2u);
    EXPECT_EQ(net[1].Node_ID_Secondary, 87654321);
    EXPECT_FALSE(net[2].wired());
    EXPECT_EQ(net[2].wMBus_Add, "1090519041");  // 0x41000001
    EXPECT_EQ(net[2].Description, "KAM");

    const CompileResult compiled = Compile_Configuration(10, conf);
    EXPECT_TRUE(compiled.ok()) << compiled.error;
}

// Appending to a network that nearly fills the exchange memory: what does
// not fit is written disabled, each command names it on stderr, and the file
// still passes its check and compiles.
TEST(ScanExport, WhatDoesNotFitIsAddedDisabledAndNamed) {
    TempDir dir;
    test::write_text(dir / "line.txt", kLine);
    test::write_text(dir / "radio.txt", kRadio);
    const std::filesystem::path conf = dir / "Conf";
    std::filesystem::create_directories(conf);
    const std::filesystem::path file = conf / "M_Bus.xml";
    // 5 x 255 + 160 = 1435 of the 1439 bytes.
    std::string network = R"(<M-Bus_Network><Nodo ID_Primary="9">)";
    for (const char* length : {"255", "255", "255", "255", "255", "160"})
        network += std::string(R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="7" Length=")") +
                   length + R"("/>)";
    test::write_text(file, network + "</Nodo></M-Bus_Network>");
    const std::string address = "127.0.64.2";
    Program gateway({(kBin / "gateway-sim").string(), "--address", address, "--lifetime", "300",
                     "--mbus-line", (dir / "line.txt").string(), "--wireless-meters",
                     (dir / "radio.txt").string(), "--air-interval", "150"});
    ASSERT_TRUE(gateway.wait_for_output("ready on " + address, 20s));

    const test::ProgramResult wired =
        test::run_program({(kBin / "vireon-cli").string(), "scan", "--gateway", address,
                           "--secondary", "--baud", "38400", "--export", file.string(), "--append"},
                          300s);
    ASSERT_EQ(wired.exit_code, 0) << wired.err;
    // Meter 1's energy (4 bytes) fits; its second value and meter 2 do not.
    const std::string lead = "vireon-cli scan: " + file.string() +
                             ": Added disabled (unticked), because the gateway cannot take them:\n"
                             "  Meter 1 (secondary address 12345678), value 2 \"";
    ASSERT_NE(wired.err.find(lead), std::string::npos) << wired.err;
    const std::string rest = wired.err.substr(wired.err.find(lead) + lead.size());
    EXPECT_NE(rest.find("\": the exchange memory of 1439 bytes is full\n"
                        "  Meter 2 (secondary address 87654321): the exchange memory of 1439 "
                        "bytes is full\n"),
              std::string::npos)
        << wired.err;

    const test::ProgramResult wireless =
        test::run_program({(kBin / "vireon-cli").string(), "wscan", "--gateway", address, "--mode",
                           "T", "--seconds", "2", "--export", file.string(), "--append"},
                          60s);
    ASSERT_EQ(wireless.exit_code, 0) << wireless.err;
    EXPECT_NE(wireless.err.find("vireon-cli wscan: " + file.string() +
                                ": Added disabled (unticked), because the gateway cannot take "
                                "them:\n  Meter 1 (meter number 41000001): the exchange memory "
                                "of 1439 bytes is full\n"),
              std::string::npos)
        << wireless.err;

    MBusNetwork net;
    ASSERT_FALSE(load_network(file, net).stopped());
    ASSERT_EQ(net.size(), 4u);
    EXPECT_TRUE(net[1].Enable);
    EXPECT_TRUE(net[1].Var_List.at(0).Enable);
    EXPECT_FALSE(net[1].Var_List.at(1).Enable);
    EXPECT_FALSE(net[2].Enable);
    EXPECT_FALSE(net[3].Enable);
    EXPECT_EQ(Calcola_Byte_Usati(net), 1439);
    const CompileResult compiled = Compile_Configuration(10, conf);
    EXPECT_TRUE(compiled.ok()) << compiled.error;
}

TEST(ScanExport, AppendWithoutExportIsRefused) {
    for (const char* command : {"scan", "wscan"}) {
        const test::ProgramResult r = test::run_program(
            {(kBin / "vireon-cli").string(), command, "--gateway", "127.0.0.1", "--append"}, 30s);
        EXPECT_EQ(r.exit_code, 2) << command;
        EXPECT_NE(r.err.find("--append needs --export FILE"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace vireon
