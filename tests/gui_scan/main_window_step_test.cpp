// The main window's "Scan & Decode" step: the question when M_Bus.xml
// exists, and what it hands to the window it opens.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/session.h"
#include "gui/main_window.h"
#include "gui/scan_decode.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::TFScanDecode;

TEST(ScanDecodeStep, AsksWhenTheNetworkExistsAndHandsOverThePathCodeAndKind) {
    test::TempDir dir;
    Session s = Session::start(dir.path(), 10);
    std::filesystem::create_directories(dir / "PROJECTS" / "Conf");
    s.open("Conf");
    gui::TFVireoneFirmWare w(s);
    test::MessageRecorder messages;
    auto* scan = w.findChild<TFScanDecode*>();
    ASSERT_NE(scan, nullptr);

    int opened = 0;
    auto close_when_open = [&] {
        QTimer::singleShot(0, [&] {
            ++opened;
            EXPECT_TRUE(scan->isVisible());
            EXPECT_EQ(scan->FileName_MBus, s.conf.files.FileName_M_Bus);
            EXPECT_EQ(scan->XML_Code_Dev, 15);
            EXPECT_TRUE(scan->Form_Type);
            EXPECT_TRUE(scan->RB_Wireless->isVisible());
            scan->reject();
        });
    };
    // No file: no question.
    close_when_open();
    w.button("Btn_ScanDecode")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(messages.shown.empty());

    test::write_text(s.conf.files.FileName_M_Bus, "<M-Bus_Network/>");
    messages.answers = {false};
    w.button("Btn_ScanDecode")->click();
    EXPECT_EQ(messages.last(),
              "M_Bus network configuration already exists for this configuration. Do you want "
              "to continue?");
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(scan->isVisible());

    messages.answers = {true};
    close_when_open();
    w.button("Btn_ScanDecode")->click();
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace vireon
