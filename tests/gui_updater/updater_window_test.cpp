// The updater program's window: where it opens, what a failure leaves on
// screen, and how the program ends.
#include "updater_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include "temp_dir.h"

namespace vireon::updater {
namespace {

using test::TempDir;

struct Ends {
    std::vector<int> codes;
    std::function<void(int)> recorder() {
        return [this](int code) { codes.push_back(code); };
    }
};

TEST(UpdaterWindow, OpensCentredAndFitsTheScreen) {
    UpdaterWindow w;
    w.resize(5000, 4000);  // larger than any screen
    w.show();
    w.place_on_screen();
    const QRect free = w.screen()->availableGeometry();
    EXPECT_TRUE(free.contains(w.frameGeometry())) << free.width() << "x" << free.height();
    EXPECT_LE((w.frameGeometry().center() - free.center()).manhattanLength(), 2);
}

TEST(UpdaterWindow, AFailureStaysOnScreenUntilClosedAndLeavesItsReason) {
    for (const bool keep_open : {true, false}) {
        SCOPED_TRACE(keep_open);
        TempDir dir;
        Ends ends;
        UpdaterWindow w;
        w.set_end(ends.recorder());
        w.set_keep_failure_open(keep_open);
        w.set_result_file(dir / kUpdaterResultFile);
        w.show();
        // The last step had reached its end when the failure came.
        w.progress(1, QStringLiteral("Reading back"), 512, 512);
        w.refuse(QStringLiteral("The image file /x/Gwx113.sim cannot be read."));
        QApplication::processEvents();
        EXPECT_LT(w.progress_bar()->value(), 100);
        EXPECT_EQ(w.progress_bar()->format(), "Failed");
        EXPECT_EQ(read_updater_reason(dir / kUpdaterResultFile),
                  "The image file /x/Gwx113.sim cannot be read.");
        // The kind of failure goes with it, for the configurator's advice.
        EXPECT_EQ(read_updater_report(dir / kUpdaterResultFile).failure,
                  UpdateFailure::BadParameters);
        if (keep_open) {
            EXPECT_TRUE(ends.codes.empty()) << "the program waits for the user";
            EXPECT_TRUE(w.isVisible());
            w.close();
        }
        EXPECT_EQ(ends.codes, std::vector<int>{kUpdaterBadParameters});
    }
}

}  // namespace
}  // namespace vireon::updater
