// Messages that say what is true: an update check that could not be made,
// a link no browser opened, and the files the descriptors were written to.

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "descriptors/gsdml.h"
#include "gui/about.h"
#include "gui/main_window.h"
#include "gui/open_link.h"
#include "gui/profinet_xml.h"
#include "gui/soft_options.h"
#include "gui/ui_common.h"
#include "gui/windows.h"
#include "message_recorder.h"
#include "net/version_query.h"
#include "texts_fixture.h"

namespace vireon::gui {
namespace {

TEST(Messages, AnUpdateCheckWithoutAnswerSaysThatNothingWasChecked) {
    test::Installation inst;
    Session s = inst.start(13);
    // Nothing listens on port 1 of this machine: the connection is refused.
    s.settings.Web_Endpoint = "http://127.0.0.1:1";
    TFSoftOptions options(s, {});
    QEventLoop wait;
    QObject::connect(options.query(), &net::VersionQuery::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(20000, &wait, &QEventLoop::quit);
    options.Btn_Check_UpdateClick();
    wait.exec();
    const QString shown = options.LL_Check_Update->text();
    const QString opening = QStringLiteral("The check for updates could not be made: ");
    EXPECT_TRUE(shown.startsWith(opening)) << shown.toStdString();
    EXPECT_GT(shown.size(), opening.size()) << "the reason is missing";
    EXPECT_NE(shown, QStringLiteral("No Update Available"));
}

TEST(Messages, ALinkThatNoBrowserOpensIsReported) {
    test::Installation inst;
    Session s = inst.start(13);
    TFVireoneFirmWare w(s);
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        test::MessageRecorder messages;
        QString asked;
        set_url_opener([&](const QString& url) {
            asked = url;
            return opens;
        });
        EXPECT_TRUE(w.about_window()->logo_click());
        set_url_opener({});
        EXPECT_FALSE(asked.isEmpty());
        if (opens) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.last(),
                      "The link could not be opened: no web browser could be "
                      "started. Open this address by hand: " +
                          asked.toStdString());
        }
    }
}

TEST(Messages, TheEdsStepProposesANameAndSaysWhatItWrote) {
    test::Installation inst;
    Session s = inst.start(6);
    ASSERT_TRUE(s.conf.is_open());
    TFVireoneFirmWare w(s);
    std::vector<SaveRequest> asked;
    set_save_dialog_handler([&](const SaveRequest& r) {
        asked.push_back(r);
        return QDir(r.folder).filePath(QStringLiteral("gateway"));  // no extension typed
    });
    test::MessageRecorder messages;
    Build_EDS_File(w);
    set_save_dialog_handler({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].file_name, "Plant.eds");
    EXPECT_EQ(asked[0].folder.toStdString(), inst.plant().string());
    const auto file = inst.plant() / "gateway.eds";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(test::read_text(file).find("\r\nFileName=gateway.eds\r\n"), std::string::npos);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.last(),
              "The file gateway.eds was written in the folder " + inst.plant().string() + ".");
}

// A folder its checks refuse gets no EDS: the step says why and writes nothing.
TEST(Messages, TheEdsStepRefusesAFolderThatFailsItsChecks) {
    test::Installation inst;
    Session s = inst.start(6);
    ASSERT_TRUE(s.conf.is_open());
    test::write_text(inst.plant() / "PDO_CANopen.xml",
                     "<PDO_CANopen><Receive_PDO><row COB-ID=\"513\" Dimension=\"2\"/>"
                     "</Receive_PDO></PDO_CANopen>");
    TFVireoneFirmWare w(s);
    set_save_dialog_handler([&](const SaveRequest& r) {
        return QDir(r.folder).filePath(QStringLiteral("gateway.eds"));
    });
    test::MessageRecorder messages;
    Build_EDS_File(w);
    set_save_dialog_handler({});
    EXPECT_FALSE(std::filesystem::exists(inst.plant() / "gateway.eds"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.last().rfind("The EDS file was not written: the configuration does not pass "
                                    "its checks.\nPDO_CANopen.xml: LOAD ERROR row 1: ",
                                    0),
              0u)
        << messages.last();
}

TEST(Messages, TheGsdmlNamePreviewIsTheNameWritten) {
    test::Installation inst;
    Session s = inst.start(12);
    TFProfinetFileName w(s);
    const std::string date = w.created.toString("yyyyMMdd").toStdString();
    struct Case {
        QString typed;
        std::string shown;
    } cases[] = {
        {"", "File name: GSDML-V2.31-Corvane-GWX-112-" + date + ".xml"},
        {"plant", "File name: GSDML-V2.31-Corvane-GWX-112_plant-" + date + ".xml"},
        {"_hall", "File name: GSDML-V2.31-Corvane-GWX-112_hall-" + date + ".xml"},
        {"a/b", "File name: -"},
    };
    for (const Case& c : cases) {
        w.E_XML_User->setText(c.typed);
        const std::string preview = w.L_XML_Preview->toolTip().isEmpty()
                                        ? w.L_XML_Preview->text().toStdString()
                                        : w.L_XML_Preview->toolTip().toStdString();
        EXPECT_EQ(preview, c.shown);
        const auto composed = compose_gsdml_name(12, c.typed.toStdString(), w.created.year(),
                                                 w.created.month(), w.created.day());
        if (composed) {
            EXPECT_EQ("File name: " + *composed, preview);
        }
    }
}

// A long name is shown whole, on a second line, and never cut with "...".
TEST(Messages, ALongGsdmlNameWrapsInsteadOfBeingCut) {
    test::Installation inst;
    Session s = inst.start(12);
    TFProfinetFileName w(s);
    w.show();
    const QString typed = QStringLiteral("North_building_second_floor_east_wing_panel_7");
    w.E_XML_User->setText(typed);
    const auto composed = compose_gsdml_name(12, typed.toStdString(), w.created.year(),
                                             w.created.month(), w.created.day());
    ASSERT_TRUE(composed);
    QLabel* preview = w.L_XML_Preview;
    EXPECT_EQ(preview->text().toStdString(), "File name: " + *composed);
    EXPECT_TRUE(preview->toolTip().isEmpty());
    // More than one line's width, yet the label has room for all of it.
    const QFontMetrics fm = preview->fontMetrics();
    EXPECT_GT(fm.horizontalAdvance(preview->text()), preview->width());
    EXPECT_TRUE(preview->wordWrap());
    const QRect needed =
        fm.boundingRect(QRect(0, 0, preview->width(), 10000), Qt::TextWordWrap, preview->text());
    EXPECT_LE(needed.width(), preview->width());
    EXPECT_LE(needed.height(), preview->height());
    EXPECT_GE(preview->height(), 2 * fm.lineSpacing());
    // Below the label the buttons stay clear of it.
    EXPECT_LE(preview->geometry().bottom(), w.Btn_OK->geometry().top());
}

}  // namespace
}  // namespace vireon::gui
