// The README shows every window picture that the screenshot tool renders,
// and each of them is in docs/screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "screenshots/shots.h"
#include "temp_dir.h"

namespace vireon {
namespace {

const std::filesystem::path kSource = VIREON_SOURCE_DIR;

TEST(ReadmePictures, EveryListedWindowHasItsPictureInTheReadme) {
    const std::string readme = test::read_text(kSource / "README.md");
    ASSERT_FALSE(readme.empty());
    std::set<std::string> listed;
    for (const screenshots::Shot& shot : screenshots::kShots) {
        SCOPED_TRACE(shot.file);
        listed.insert(shot.file);
        const std::filesystem::path png = kSource / "docs" / "screenshots" / shot.file;
        const std::string bytes = test::read_text(png);
        ASSERT_GT(bytes.size(), 8u) << png << " is missing: run `make screenshots`";
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << png;
        EXPECT_NE(readme.find(std::string("docs/screenshots/") + shot.file), std::string::npos)
            << "README.md does not show " << shot.file;
    }
    // No picture is left behind of a window the tool no longer renders.
    for (const auto& entry :
         std::filesystem::directory_iterator(kSource / "docs" / "screenshots")) {
        EXPECT_TRUE(listed.count(entry.path().filename().string()))
            << entry.path() << " is not rendered by the screenshot tool";
    }
}

}  // namespace
}  // namespace vireon
