// The whole road of a device update on this machine: the parameter file as
// the configurator writes it, the updater program beside it, and the
// simulated gateway on a loopback address.

#include <gtest/gtest.h>

#include <cstdlib>

#include "process.h"
#include "temp_dir.h"
#include "update/update_params.h"

namespace vireon {
namespace {

using namespace std::chrono_literals;
using test::Program;
using test::TempDir;

const std::filesystem::path kBin = VIREON_BIN_DIR;

std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// A configurator's folder: the updater copied beside it, the firmware in
// MASTER, a configuration with its bank file, and the parameter file
// written by vireon-cli exactly as the update window writes it.
struct Installation {
    TempDir dir;
    std::string firmware = pattern(70000, 1);
    std::string bank = pattern(26624, 2);
    std::filesystem::path conf = dir / "PROJECTS" / "Plant";

    explicit Installation(int code = 13, const std::string& ip = "127.0.0.1",
                          std::vector<std::string> boxes = {}) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const VariantInfo& v = variant(code);
        std::filesystem::create_directories(dir / "MASTER");
        std::filesystem::create_directories(conf / "bin");
        for (const char* name : {"Ethernet_Update", "Ethernet_Update_Halvern"}) {
            std::filesystem::copy_file(kBin / name, dir / name);
        }
        test::write_text(dir / "MASTER" / std::string(v.firmware_image), firmware);
        for (const ImageUpload& image : v.images)
            test::write_text(conf / "bin" / std::string(image.file), bank);

        std::vector<std::string> cli{(kBin / "vireon-cli").string(),
                                     "update-params",
                                     "--variant",
                                     std::to_string(code),
                                     "--ip",
                                     ip,
                                     "--conf",
                                     conf.string(),
                                     "--exe-dir",
                                     dir.path().string()};
        cli.insert(cli.end(), boxes.begin(), boxes.end());
        const test::ProgramResult r = test::run_program(cli, 30s);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        UpdateChoice choice;
        for (const std::string& b : boxes) {
            if (b == "--no-firmware") choice.firmware = false;
            if (b == "--no-configuration") choice.configuration = false;
            if (b == "--no-read-firmware") choice.read_firmware = false;
            if (b == "--no-read-configuration") choice.read_configuration = false;
        }
        EXPECT_EQ(r.out, update_parameters_xml(v, {ip, dir / "MASTER", conf}, choice));
        test::write_text(dir / kUpdateParameterFile, r.out);
    }

    test::ProgramResult run_updater(const char* name = "Ethernet_Update") {
        return test::run_program({(dir / name).string()}, 120s);
    }
};

// The simulated gateway on `address`, writing its memory to `dump`.
struct Gateway {
    std::filesystem::path dump;
    std::unique_ptr<Program> program;

    Gateway(const TempDir& dir, const std::string& address, std::vector<std::string> extra = {}) {
        dump = dir / "memory.bin";
        std::vector<std::string> argv{
            (kBin / "gateway-sim").string(), "--address",  address, "--dump", dump.string(),
            "--exit-after-update",           "--lifetime", "90"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        program = std::make_unique<Program>(argv);
        EXPECT_TRUE(program->wait_for_output("ready on " + address, 20s))
            << program->finish(5s).err;
    }
    std::string memory(std::uint32_t address, std::size_t n) const {
        const std::string m = test::read_text(dump);
        return address + n <= m.size() ? m.substr(address, n) : std::string();
    }
};

TEST(UpdateRoad, Variant13ImagesReachTheDeviceMemory) {
    Installation install;
    Gateway gateway(install.dir, "127.0.0.1");
    const test::ProgramResult r = install.run_updater();
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Update completed: 2 operations done."), std::string::npos) << r.out;
    EXPECT_EQ(gateway.program->finish(30s).exit_code, 0);
    EXPECT_TRUE(gateway.memory(0x62000, install.bank.size()) == install.bank);
    EXPECT_TRUE(gateway.memory(0x8000, install.firmware.size()) == install.firmware);
}

TEST(UpdateRoad, ReadBackCatchesADeviceThatCorruptsAByte) {
    Installation install(13, "127.0.61.2", {"--no-firmware"});
    Gateway gateway(install.dir, "127.0.61.2", {"--corrupt", "0x623E8"});
    const test::ProgramResult r = install.run_updater();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(
        r.err.find("Update failed. Operation 1 (Configuration bank.bin at 0x62000): read-back "
                   "differs from bank.bin at device address 0x623E8"),
        std::string::npos)
        << r.err;
}

TEST(UpdateRoad, WithoutReadBackTheDeviceStillConfirmsTheWholeImage) {
    Installation install(13, "127.0.61.7", {"--no-firmware", "--no-read-configuration"});
    Gateway gateway(install.dir, "127.0.61.7", {"--corrupt", "0x623E8"});
    const test::ProgramResult r = install.run_updater();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Update failed. Operation 1 (Configuration bank.bin at 0x62000): the "
                         "device memory does not hold bank.bin after writing: its checksum "
                         "differs"),
              std::string::npos)
        << r.err;
}

TEST(UpdateRoad, TheSimulatedGatewayRefusesAMemoryFileItCannotRead) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    test::write_text(dir / "big.bin", std::string(32, 'x'));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--load", "0=" + (dir / "folder").string()},
         "gateway-sim: cannot read " + (dir / "folder").string() + ": it is a folder, not a file"},
        {{"--load", "0=" + (dir / "none.bin").string()},
         "gateway-sim: cannot read " + (dir / "none.bin").string() + ": it does not exist"},
        {{"--memory-size", "16", "--load", "0=" + (dir / "big.bin").string()},
         "gateway-sim: " + (dir / "big.bin").string() + " does not fit in the device memory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{(kBin / "gateway-sim").string(), "--address", "127.0.61.8"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::ProgramResult r = test::run_program(argv, 30s);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(UpdateRoad, LostDatagramsAndOnlyTheSecondaryBootPort) {
    Installation install(13, "127.0.61.3", {"--no-read-firmware"});
    Gateway gateway(install.dir, "127.0.61.3",
                    {"--drop-every", "10", "--boot-port", "2007", "--boot-port-sec", "0"});
    const test::ProgramResult r = install.run_updater();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(gateway.program->finish(30s).exit_code, 0);
    EXPECT_TRUE(gateway.memory(0x62000, install.bank.size()) == install.bank);
    EXPECT_TRUE(gateway.memory(0x8000, install.firmware.size()) == install.firmware);
}

TEST(UpdateRoad, PartnerUpdaterAndTheMBusGatewaysInternalData) {
    Installation install(1010, "127.0.61.4");
    Gateway gateway(install.dir, "127.0.61.4", {"--variant", "1010"});
    const test::ProgramResult r = install.run_updater("Ethernet_Update_Halvern");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(gateway.program->finish(30s).exit_code, 0);
    EXPECT_TRUE(gateway.memory(0x50800, install.bank.size()) == install.bank);
    EXPECT_TRUE(gateway.memory(0x68000, install.bank.size()) == install.bank);
    EXPECT_EQ(gateway.memory(0x78200, 4), std::string("\x01\x00\x00\x00", 4));
}

TEST(UpdateRoad, TheUpdaterRefusesABadParameterFileWithoutTouchingTheNetwork) {
    Installation install(13, "127.0.61.5");
    std::filesystem::remove(install.conf / "bin" / "bank.bin");
    test::ProgramResult r = install.run_updater();
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("Operation 2: the image file does not exist: " +
                         (install.conf / "bin" / "bank.bin").string()),
              std::string::npos)
        << r.err;
    test::write_text(install.dir / kUpdateParameterFile,
                     "<Ethernet_Update><Version>1000</Version>");
    r = install.run_updater();
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("not well-formed"), std::string::npos) << r.err;
    std::filesystem::remove(install.dir / kUpdateParameterFile);
    r = install.run_updater();
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(kUpdateParameterFile), std::string::npos) << r.err;
}

TEST(UpdateRoad, NoGatewayIsAFailure) {
    Installation install(13, "127.0.61.6", {"--no-firmware"});
    const test::ProgramResult r = install.run_updater();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("does not answer on boot port 2008 or 2007"), std::string::npos) << r.err;
}

TEST(UpdateParamsCommand, RefusesWhatItCannotWrite) {
    const std::string cli = (kBin / "vireon-cli").string();
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    } cases[] = {
        {{"--conf", "/c"}, 2, "--ip is required"},
        {{"--ip", "127.0.0.1"}, 2, "--conf is required"},
        {{"--ip", "127.0.0.256", "--conf", "/c"}, 2, "not an IPv4 address"},
        {{"--ip", "127.0.0.1", "--conf", "/c", "--variant", "16"}, 2, "not a product variant code"},
        {{"--ip", "127.0.0.1", "--conf", "/c", "--firmware"}, 2, "unexpected argument --firmware"},
        {{"--ip", "127.0.0.1", "--conf", "/c", "--variant", "7"}, 1, "nothing to send"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{cli, "update-params"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::ProgramResult r = test::run_program(argv, 30s);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Without --exe-dir the firmware lies in MASTER beside vireon-cli.
    const test::ProgramResult r =
        test::run_program({cli, "update-params", "--ip", "127.0.0.1", "--conf", "/c"}, 30s);
    EXPECT_NE(
        r.out.find("<Ope_FileName>" + (kBin / "MASTER" / "Gwx113.sim").lexically_normal().string()),
        std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace vireon
