#include <gtest/gtest.h>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::run_cli;

TEST(CliVariant, PrintsIdentityStepsAndUpdateValues) {
    const auto r = run_cli("variant --variant 1010");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out,
              "code: 1010\n"
              "title: Halvern - Configurator HV-G210 - M-Bus Master / KNX \n"
              "sw_code: HV-G210\n"
              "sw_desc: Gateway M-Bus Master - KNX\n"
              "hardware_code: HV-G210\n"
              "version: 1.207\n"
              "manual_code: HV-D210\n"
              "rows: 5\n"
              "steps: New Configuration / Open Configuration; Set Communication; KNX Access; "
              "M-Bus; Update Device\n"
              "firmware: MASTER/Gwx110.sim\n"
              "images: bin/bank2.bin at 0x50800, bin/bank1.bin at 0x68000\n");
    EXPECT_NE(run_cli("variant").out.find("code: 13\n"), std::string::npos);
    EXPECT_NE(run_cli("variant --variant 7").out.find("steps: New Configuration / Open "
                                                      "Configuration; Set Communication; KNX "
                                                      "Access; DeviceNet Network / Define Offset; "
                                                      "Update Device\n"),
              std::string::npos);
}

TEST(CliVariant, UsageErrors) {
    for (const char* args : {"variant --variant 16", "variant --variant", "variant extra", "nosuch", ""}) {
        EXPECT_EQ(run_cli(args).exit_code, 2) << args;
    }
    EXPECT_EQ(run_cli("--help").exit_code, 0);
    EXPECT_NE(run_cli("--version").out.find("1.004"), std::string::npos);
}

TEST(CliCompile, WritesBanksOrExplainsWhyNot) {
    test::TempDir dir;
    auto r = run_cli("compile --variant 13 " + dir.path().string());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("bank.bin: 26624 bytes"), std::string::npos) << r.out;

    test::TempDir broken;
    test::write_text(broken / "ParGen.xml", "<Par_Gen>");
    r = run_cli("compile --variant 13 " + broken.path().string());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("ParGen.xml"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(broken / "bin" / "bank.bin"));
    EXPECT_EQ(run_cli("compile /nonexistent/folder").exit_code, 2);
}

}  // namespace
}  // namespace vireon
