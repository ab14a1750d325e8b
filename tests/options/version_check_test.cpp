#include "options/version_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/variants.h"
#include "options/languages.h"
#include "temp_dir.h"

namespace vireon {
namespace {

TEST(UpdateCheck, VersionNumbers) {
    struct Case {
        const char* text;
        int number;
    } cases[] = {
        {"VER. 1.004", 1004},     {"1.004", 1004},    {"ver. 1.010", 1010},
        {"VER.  2.345 ", 2345},   {"VER. 0.000", 0},  {"abc", -1},
        {"VER. 1.0", -1},         {"VER. x.004", -1}, {"VER. 1.0a4", -1},
        {"VER. 1.004beta", 1004}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Conv_Version(c.text), c.number) << c.text;
}

TEST(UpdateCheck, NewerOnlyWhenTheReplyNamesAHigherVersion) {
    // An own edition whose version is 1.104.
    int code = 0;
    for (int v : valid_variant_codes()) {
        if (is_own_edition(v) && variant(v).version_text == "1.104") code = v;
    }
    ASSERT_NE(code, 0);
    struct Case {
        const char* reply;
        bool newer;
    } cases[] = {
        {"VER. 1.105", true},         {"VER. 1.104", false},      {"VER. 1.103", false},
        {"ver. 1.110", true},         {"  VER. 2.000\r\n", true}, {"1.2", false},
        {"VER. 0.000", false},        {"ver. 0.000", false},      {"", false},
        {"<html>busy</html>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Check_Version(code, c.reply), c.newer) << c.reply;
    // Partner editions never hear of a newer version.
    EXPECT_FALSE(Check_Version(1010, "VER. 9.999"));
}

TEST(UpdateCheck, HttpReplyAndRequest) {
    EXPECT_EQ(http_reply_body("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nVER. 1.005", 100),
              "VER. 1.005");
    EXPECT_EQ(http_reply_body("HTTP/1.1 200 OK\r\n\r\n0123456789", 4), "0123");
    for (const char* bad :
         {"HTTP/1.0 404 Not Found\r\n\r\nVER. 1.005", "HTTP/1.0 2000 X\r\n\r\nVER. 1.005",
          "VER. 1.005", "HTTP/1.0 200 OK\r\nno end of head"}) {
        EXPECT_EQ(http_reply_body(bad, 100), "") << bad;
    }
    EXPECT_EQ(http_get_request("www.corvane.com", "/home/download/GetversionSW.asp?nomesw=X")
                  .substr(0, 57),
              "GET /home/download/GetversionSW.asp?nomesw=X HTTP/1.0\r\nHo");
}

TEST(LanguageFiles, WritableLanguageFilesSortedIgnoringCase) {
    test::TempDir dir;
    for (const char* name :
         {"italiano.lng", "English.lng", "Deutsch.LNG", "notes.txt", "x.lng.bak"}) {
        std::ofstream(dir.path() / name) << "STR0 = x";
    }
    std::filesystem::create_directory(dir.path() / "Folder.lng");
    std::ofstream(dir.path() / "Locked.lng") << "STR0 = x";
    std::filesystem::permissions(dir.path() / "Locked.lng",
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(list_language_files(dir.path()),
              (std::vector<std::string>{"Deutsch.LNG", "English.lng", "italiano.lng"}));
    EXPECT_TRUE(list_language_files(dir.path() / "missing").empty());
    EXPECT_EQ(language_pages(7), 2);
    EXPECT_EQ(language_pages(6), 1);
}

}  // namespace
}  // namespace vireon
