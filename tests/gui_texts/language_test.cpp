// The language switch reaches everything at once: the configuration line of
// the main window, the About window and Qt's own buttons; and Cancel in the
// options leaves screen and settings in agreement.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "gui/about.h"
#include "gui/main_window.h"
#include "gui/message_box.h"
#include "gui/qt_language.h"
#include "gui/soft_options.h"
#include "gui/ui_common.h"
#include "message_recorder.h"
#include "net/version_query.h"
#include "texts_fixture.h"

namespace vireon::gui {
namespace {

QString qt_yes_text() {
    const auto box =
        make_message_box(nullptr, MessageKind::Confirmation, QStringLiteral("?"), true);
    return box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Yes)->text();
}

struct Screen {
    QString configuration_line, about_title, about_button, yes;
};

Screen screen_of(TFVireoneFirmWare& w) {
    return {w.findChild<QLabel*>(QStringLiteral("L_Name_Conf"))->text(),
            w.about_window()->windowTitle(), w.about_window()->LbButton1->text(), qt_yes_text()};
}

TEST(Language, EveryTextFollowsTheLanguageAtOnceAndCancelTakesItBack) {
    const bool qt_italian = apply_qt_language("Italiano");
    apply_qt_language("English");
    if (!qt_italian) GTEST_SKIP() << "Qt's Italian translation is not installed";

    test::Installation inst;
    Session s = inst.start(13);
    TFVireoneFirmWare w(s);
    auto* options = w.findChild<TFSoftOptions*>();
    ASSERT_TRUE(options);
    const Screen english{"Opened Configuration of the Converter : ", "About", "OK", "&Yes"};
    auto expect = [&](const Screen& want, const char* where) {
        const Screen got = screen_of(w);
        EXPECT_EQ(got.configuration_line.toStdString(), want.configuration_line.toStdString())
            << where;
        EXPECT_EQ(got.about_title.toStdString(), want.about_title.toStdString()) << where;
        EXPECT_EQ(got.about_button.toStdString(), want.about_button.toStdString()) << where;
        EXPECT_EQ(got.yes.toStdString(), want.yes.toStdString()) << where;
    };
    expect(english, "at start");

    test::MessageRecorder messages;  // Yes to "change the language?"
    options->show();
    const auto slot =
        std::find(options->SL_Languages.begin(), options->SL_Languages.end(), "Italiano.lng") -
        options->SL_Languages.begin();
    ASSERT_LT(slot, 6);
    options->LangClick(int(slot) + 1);
    const Screen in_italian{"Configurazione aperta del convertitore : ", "Informazioni", "OK",
                            "&Sì"};
    const Screen now = screen_of(w);
    EXPECT_EQ(now.about_title, in_italian.about_title);
    EXPECT_NE(now.configuration_line, english.configuration_line);
    EXPECT_EQ(now.configuration_line.toStdString(), s.texts[11]);
    EXPECT_NE(now.yes, english.yes);

    // Cancel: the settings stay English, and so does the screen.
    options->Btn_Cancel->click();
    EXPECT_EQ(s.settings.Lang_Name, "English");
    expect(english, "after Cancel");

    // OK: both change.
    options->show();
    options->LangClick(int(slot) + 1);
    options->Btn_OK->click();
    w.options_accepted();
    EXPECT_EQ(s.settings.Lang_Name, "Italiano");
    EXPECT_EQ(screen_of(w).about_title, in_italian.about_title);
    EXPECT_EQ(screen_of(w).yes, now.yes);
    apply_qt_language("English");
}

// The links to a newer version (the main window's and the one under "Check
// for updates" in Options) are captions too: they follow a language change.
TEST(Language, TheUpdateLinksFollowTheLanguage) {
    test::Installation inst;
    Session s = inst.start(13);
    TFVireoneFirmWare w(s);
    auto* options = w.findChild<TFSoftOptions*>();
    ASSERT_TRUE(options);
    const QString newer = QStringLiteral("VER. 9.999");
    emit w.update_query()->finished(newer);
    ASSERT_FALSE(w.update_link()->isHidden());
    EXPECT_NE(w.update_link()->text().indexOf(qs(s.texts[19]).toHtmlEscaped()), -1);

    test::MessageRecorder messages;  // Yes to "change the language?"
    options->show();
    emit options->query()->finished(newer);
    ASSERT_FALSE(options->LL_Check_Update->isHidden());
    const std::string english_link = s.texts[52];
    EXPECT_NE(options->LL_Check_Update->text().indexOf(qs(english_link).toHtmlEscaped()), -1);
    const auto slot =
        std::find(options->SL_Languages.begin(), options->SL_Languages.end(), "Italiano.lng") -
        options->SL_Languages.begin();
    ASSERT_LT(slot, 6);
    options->LangClick(int(slot) + 1);
    ASSERT_NE(s.texts[19], "New Version Available. Click Here for more Details");
    for (QLabel* link : {w.update_link(), options->LL_Check_Update}) {
        SCOPED_TRACE(link->objectName().toStdString());
        EXPECT_NE(link->text().indexOf(QStringLiteral("Nuova versione disponibile")), -1)
            << link->text().toStdString();
        EXPECT_EQ(link->text().indexOf(QStringLiteral("New Version")), -1);
        // Still the link it was.
        EXPECT_TRUE(link->text().startsWith(QStringLiteral("<a href=")));
    }
    options->Btn_Cancel->click();
    EXPECT_NE(w.update_link()->text().indexOf(QStringLiteral("New Version Available")), -1)
        << w.update_link()->text().toStdString();
    apply_qt_language("English");
}

TEST(Language, QtIsAskedForTheLanguagesItKnowsOnly) {
    struct Case {
        const char* name;
        const char* code;
    } cases[] = {{"Italiano", "it"}, {"italiano", "it"}, {"Deutsch", "de"},
                 {"English", ""},    {"Klingon", ""},    {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(qt_language_code(c.name), c.code) << c.name;
    // A language Qt has no translation for leaves Qt in English.
    EXPECT_FALSE(apply_qt_language("Klingon"));
    EXPECT_EQ(qt_yes_text(), "&Yes");
}

}  // namespace
}  // namespace vireon::gui
