// The update road of the NMEA 2000 product: a configuration with both
// frame tables compiled by vireon-cli into bank1.bin and bank2.bin, the
// new-boot parameter file, the updater and the simulated gateway on
// loopback; the device memory then holds both banks at their addresses.

#include <gtest/gtest.h>

#include <cstdlib>

#include "process.h"
#include "temp_dir.h"
#include "update/update_params.h"

namespace vireon {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

const std::filesystem::path kBin = VIREON_BIN_DIR;

std::string rows(const char* row, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += row;
    return out;
}

TEST(UpdateRoadFrames, Variant25BanksReachTheDeviceMemory) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TempDir dir;
    const std::filesystem::path conf = dir / "PROJECTS" / "Boat";
    std::filesystem::create_directories(conf / "bin");
    std::filesystem::copy_file(kBin / "Ethernet_Update", dir / "Ethernet_Update");
    test::write_text(conf / "ParGen.xml",
                     "<Par_Gen><NMEA2000_TIMEOUT>2</NMEA2000_TIMEOUT></Par_Gen>");
    test::write_text(conf / "NMEA_Rec_Frames.xml",
                     "<Receive_NMEA_2000>" +
                         rows("<row PGN=\"127250\" SA=\"1\" TP=\"N\" FP=\"Y\" TP_Start=\"0\" "
                              "TP_NByte=\"8\" Delete=\"Y\" Mnemonic=\"Heading\"/>",
                              62) +
                         "</Receive_NMEA_2000>");
    test::write_text(conf / "NMEA_Send_Frames.xml",
                     "<Receive_NMEA_2000>" +
                         rows("<row Priority=\"3\" PGN=\"130306\" SA=\"0\" FP=\"Y\" "
                              "TP_NByte=\"8\" On_Timer=\"Y\" SendTimer=\"100\"/>",
                              62) +
                         "</Receive_NMEA_2000>");

    test::ProgramResult r = test::run_program(
        {(kBin / "vireon-cli").string(), "compile", "--variant", "25", conf.string()}, 30s);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string bank1 = test::read_text(conf / "bin" / "bank1.bin");
    const std::string bank2 = test::read_text(conf / "bin" / "bank2.bin");
    ASSERT_EQ(bank1.size(), 2048u);
    ASSERT_EQ(bank2.size(), 57344u);

    const std::string ip = "127.0.61.25";
    r = test::run_program(
        {(kBin / "vireon-cli").string(), "update-params", "--variant", "25", "--ip", ip, "--conf",
         conf.string(), "--exe-dir", dir.path().string(), "--no-firmware"},
        30s);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    test::write_text(dir / kUpdateParameterFile, r.out);

    const std::filesystem::path dump = dir / "memory.bin";
    test::Program gateway({(kBin / "gateway-sim").string(), "--address", ip, "--variant", "25",
                           "--dump", dump.string(), "--exit-after-update", "--lifetime", "90"});
    ASSERT_TRUE(gateway.wait_for_output("ready on " + ip, 20s)) << gateway.finish(5s).err;
    r = test::run_program({(dir / "Ethernet_Update").string()}, 120s);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(gateway.finish(30s).exit_code, 0);

    const std::string memory = test::read_text(dump);
    ASSERT_GE(memory.size(), 0x80000u + bank2.size());
    EXPECT_TRUE(memory.substr(0x07000, bank1.size()) == bank1);
    EXPECT_TRUE(memory.substr(0x80000, bank2.size()) == bank2);
    // The first receive record: identifier of PGN 127250 from address 1, and
    // the fast-packet flag.
    EXPECT_EQ(memory.substr(0x80000, 4), std::string("\x01\x12\xF1\x01", 4));
    EXPECT_EQ(memory[0x80000 + 30], '\x04');
}

}  // namespace
}  // namespace vireon
