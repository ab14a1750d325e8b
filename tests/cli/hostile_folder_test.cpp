// vireon-cli over folders that a hand or a crash left in a bad state: the
// check names the file and the reason, and the compile refuses them without
// writing a bank file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

using vireon::test::run_cli;
using vireon::test::shell_quoted;
using vireon::test::TempDir;
using vireon::test::write_text;

TEST(CliHostileFolder, ParGenThatCannotBeReadFailsCheckAndCompile) {
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path& file);
        std::string line;
    } cases[] = {
        {"folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
         "ParGen.xml: LOAD ERROR row 0: \"ParGen.xml\" cannot be read: it is a folder, not a file\n"},
        {"dangling link",
         [](const std::filesystem::path& f) {
             std::filesystem::create_symlink(f.parent_path() / "gone.xml", f);
         },
         "ParGen.xml: LOAD ERROR row 0: \"ParGen.xml\" cannot be read: it is a link to something that does not "
         "exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir / "bin");
        c.make(dir / "ParGen.xml");
        const auto check = run_cli("check --variant 13 " + shell_quoted(dir.path()));
        EXPECT_EQ(check.exit_code, 1);
        EXPECT_EQ(check.out, c.line);
        const auto compile = run_cli("compile --variant 13 " + shell_quoted(dir.path()));
        EXPECT_EQ(compile.exit_code, 1);
        EXPECT_EQ(compile.out,
                  "Cannot compile: the configuration does not pass its checks.\n" + c.line);
        EXPECT_FALSE(std::filesystem::exists(dir / "bin" / "bank.bin"));
    }
}

TEST(CliHostileFolder, CompileRunsTheSameChecksAsCheck) {
    TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    write_text(dir / "ParGen.xml",
               "<!--x--><Par_Gen><EtherNetIP_IP1>300</EtherNetIP_IP1></Par_Gen>");
    const auto check = run_cli("check --variant 13 " + shell_quoted(dir.path()));
    EXPECT_EQ(check.exit_code, 1);
    const auto compile = run_cli("compile --variant 13 " + shell_quoted(dir.path()));
    EXPECT_EQ(compile.exit_code, 1);
    EXPECT_EQ(compile.out,
              "Cannot compile: the configuration does not pass its checks.\n" + check.out);
    EXPECT_FALSE(std::filesystem::exists(dir / "bin" / "bank.bin"));
}

}  // namespace
