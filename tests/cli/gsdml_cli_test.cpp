#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "cli_runner.h"
#include "temp_dir.h"

namespace vireon::test {
namespace {

TEST(CliGsdml, WritesUnderTheComposedNameAndPrintsThePath) {
    TempDir dir;
    const auto out = dir.path() / "descriptions";
    std::filesystem::create_directories(out);
    const CliRun run = run_vireon_cli("gsdml --variant 1012 " + shell_quoted(dir.path()) +
                                      " --user-part plant --date 20261214 -o " + shell_quoted(out));
    EXPECT_EQ(run.exit_code, 0);
    const auto file = out / "GSDML-V2.31-Halvern-GWX-112_plant-20261214.xml";
    EXPECT_EQ(run.out, file.string() + "\n");
    EXPECT_TRUE(std::filesystem::exists(file));
    // Into the configuration folder by default.
    EXPECT_EQ(
        run_vireon_cli("gsdml --variant 12 " + shell_quoted(dir.path()) + " --date 20260101").out,
        (dir.path() / "GSDML-V2.31-Corvane-GWX-112-20260101.xml").string() + "\n");
}

TEST(CliGsdml, RefusesWhatItCannotWrite) {
    TempDir dir;
    const std::string conf = shell_quoted(dir.path());
    for (const std::string& args :
         {"--variant 13 " + conf, "--variant 12 " + conf + " --date 20261301",
          "--variant 12 " + conf + " --user-part '../x'", "--variant 12 " + conf + " -o"}) {
        EXPECT_EQ(run_cli("gsdml " + args).exit_code, 2) << args;
    }
    std::ofstream(dir.path() / "ParGen.xml") << "<Par_Gen>";
    const CliRun run = run_cli("gsdml --variant 12 " + conf + " --date 20260101");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("not well-formed"), std::string::npos) << run.out;
}

TEST(CliGsdml, RunsTheChecksOfTheWindowAndRefusesSizesBeyondTheMemory) {
    struct Case {
        std::string pargen;
        std::string said;  // empty: written
    } cases[] = {
        {"<Par_Gen><PROFINET_NB_IN>1438</PROFINET_NB_IN><PROFINET_NB_OUT>1438</PROFINET_NB_OUT>"
         "</Par_Gen>",
         ""},
        {"<Par_Gen><PROFINET_NB_IN>3000</PROFINET_NB_IN><PROFINET_NB_OUT>3000</PROFINET_NB_OUT>"
         "</Par_Gen>",
         "ParGen.xml: Error PROFINET!! Number Byte IN must be between 1 and 1438\n"},
        {"<Par_Gen><KNX_ID_DEV>0.0.0</KNX_ID_DEV></Par_Gen>",
         "ParGen.xml: Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)\n"},
        {"<Par_Gen>", "ParGen.xml: LOAD ERROR row 0: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pargen);
        TempDir dir;
        std::ofstream(dir.path() / "ParGen.xml") << c.pargen;
        const CliRun run =
            run_cli("gsdml --variant 12 " + shell_quoted(dir.path()) + " --date 20260101");
        const auto file = dir.path() / "GSDML-V2.31-Corvane-GWX-112-20260101.xml";
        EXPECT_EQ(run.exit_code, c.said.empty() ? 0 : 1) << run.out;
        EXPECT_EQ(std::filesystem::exists(file), c.said.empty());
        if (!c.said.empty()) {
            EXPECT_EQ(run.out.substr(0, c.said.size()), c.said);
        }
        // Every finding is one line.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    }
}

}  // namespace
}  // namespace vireon::test
