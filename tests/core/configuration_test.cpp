#include "core/configuration.h"

#include <gtest/gtest.h>

#include "core/session.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::TempDir;

TEST(Configuration, CreateChecksInOrder) {
    TempDir dir;
    EXPECT_EQ(create_configuration(dir.path(), ""), Message(32));
    EXPECT_EQ(create_configuration(dir.path(), "Plant A"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Plant A" / "bin"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Plant A" / "bin"));
    EXPECT_EQ(create_configuration(dir.path(), "Plant A"), Message(31));
}

TEST(Configuration, UnsafeNamesAreRefused) {
    TempDir dir;
    for (const char* name :
         {"../x", "a/b", "a\\b", ".", "..", "x:y", "a*", "q?", "<n>", "p|q", "quote\"", "tab\there",
          "dot.", "blank ", "CON", "com1", "lpt9.txt", "/abs"}) {
        EXPECT_EQ(create_configuration(dir.path(), name), Message(30)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "x" / "bin"));
    for (const char* name : {"Plant-1", " leading blank", "Büro", "console", "a.b", "COM0"}) {
        EXPECT_TRUE(is_safe_folder_name(name)) << name;
    }
}

TEST(Configuration, ListAndSearchIgnoreCase) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Alpha");
    std::filesystem::create_directories(dir / "beta");
    test::write_text(dir / "file.txt", "not a configuration");
    auto names = Load_Existing_Configuration(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_GE(Search_Open_Conf(names, "BETA"), 0);
    EXPECT_EQ(Search_Open_Conf(names, "gamma"), -1);
    EXPECT_TRUE(Load_Existing_Configuration(dir / "missing").empty());
}

TEST(Configuration, FilesFollowTheOpenFolder) {
    const auto f = Set_Files("/p/Plant");
    EXPECT_EQ(f.FileName_KNX_SetAccess, std::filesystem::path("/p/Plant/KNX_SetAccess.xml"));
    EXPECT_EQ(f.FileName_M_Bus, std::filesystem::path("/p/Plant/M_Bus.xml"));
    EXPECT_EQ(f.FileName_NMEA_Send_Frames, std::filesystem::path("/p/Plant/NMEA_Send_Frames.xml"));
    EXPECT_TRUE(Set_Files({}).FileName_ParGen.empty());
}

TEST(Configuration, OpeningEmptyNameClosesAndIsRemembered) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    std::filesystem::create_directories(dir / "PROJECTS" / "One");
    s.open("One");
    EXPECT_TRUE(s.conf.is_open());
    EXPECT_EQ(s.settings.Conf_Name, "One");
    s.open("");
    EXPECT_FALSE(s.conf.is_open());
    EXPECT_EQ(s.settings.Conf_Name, "");
    EXPECT_TRUE(s.conf.files.FileName_ParGen.empty());
}

}  // namespace
}  // namespace vireon
