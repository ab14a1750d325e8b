// A table window opens at the size (and maximised state) the user left it
// in, at its next showing and after a restart through the settings file.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScreen>

#include "core/session.h"
#include "core/settings.h"
#include "gui/can_frames.h"
#include "gui/knx_access.h"
#include "table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace test;

void click(QWidget* w) {
    const QPointF at = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

class WindowPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session.info = &variant(13);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
    }
    QSize screen() const { return QGuiApplication::primaryScreen()->availableGeometry().size(); }
    TempDir dir;
    Session session;
    MessageRecorder messages;
};

TEST_F(WindowPlaceTest, SizeAndMaximisedStateComeBack) {
    struct Case {
        const char* name;
        int wider;  // the size the user leaves: this much wider than the least
        int height;
        bool maximised;
    };
    const Case cases[] = {{"resized", 20, 520, false}, {"another size", 5, 430, false},
                          {"maximised", 10, 500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSize left;
        {
            gui::TFKNXAccess window(session);
            left = QSize(window.minimumSizeHint().width() + c.wider, c.height).boundedTo(screen());
            window.show();
            window.resize(left);
            if (c.maximised) window.setWindowState(window.windowState() | Qt::WindowMaximized);
            click(window.Btn_Cancel);
            ASSERT_FALSE(window.isVisible());
        }
        const WindowPlace stored = session.settings.Window_Places.at("TFKNXAccess");
        EXPECT_EQ(stored.maximised, c.maximised);
        if (!c.maximised) {
            EXPECT_EQ(QSize(stored.width, stored.height), left);
        }

        // The next start reads what the last one saved.
        const auto file = dir / "Vireon.xml";
        ASSERT_TRUE(Save_Setting(session.settings, file));
        session.settings = read_settings(file);
        gui::TFKNXAccess again(session);
        again.show();
        EXPECT_EQ(again.isMaximized(), c.maximised);
        if (!c.maximised) {
            EXPECT_EQ(again.size(), left);
        }
        click(again.Btn_Cancel);
    }
}

TEST_F(WindowPlaceTest, EachWindowKeepsItsOwnAndOversizeIsCutToTheScreen) {
    session.info = &variant(5);
    session.settings.Window_Places["TFKNXAccess"] = {500, 400, false};
    session.settings.Window_Places["TFTransmitCAN"] = {20000, 20000, false};
    {
        gui::TFTransmitCAN window(session);
        window.show();
        EXPECT_LE(window.width(), screen().width());
        EXPECT_LE(window.height(), screen().height());
        click(window.Btn_Cancel);
    }
    // Left as it opened: what was remembered stays, for a larger screen.
    EXPECT_EQ(session.settings.Window_Places.at("TFTransmitCAN"),
              (WindowPlace{20000, 20000, false}));
    EXPECT_EQ(session.settings.Window_Places.at("TFKNXAccess"), (WindowPlace{500, 400, false}));
    // A window never resized keeps its own size, which follows the product.
    gui::TFReceiveCAN receive(session);
    receive.show();
    click(receive.Btn_Cancel);
    EXPECT_EQ(session.settings.Window_Places.count("TFReceiveCAN"), 0u);
}

}  // namespace
}  // namespace vireon
