// The dialogs by keyboard (Enter presses OK, Tab in reading order, the first
// field has the focus at every showing) and the main window's long
// configuration names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include "core/session.h"
#include "gui/main_window.h"
#include "gui/new_project.h"
#include "gui/open_conf.h"
#include "gui/par_gen.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

using test::TempDir;

void press(QWidget* target, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// The names of the controls that Tab reaches from `from`, `count` of them.
QStringList tab_chain(QWidget* from, int count) {
    QStringList chain;
    QWidget* w = from;
    for (int i = 0; i < count; ++i, w = w->nextInFocusChain()) {
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()) w = w->nextInFocusChain();
        chain << w->objectName();
    }
    return chain;
}

struct Configurator {
    TempDir dir;
    Session session;
    std::unique_ptr<TFVireoneFirmWare> main;
    test::MessageRecorder messages;
    Configurator() {
        session = Session::start(dir.path(), 13);
        main = std::make_unique<TFVireoneFirmWare>(session);
    }
};

TEST(Keyboard, NewConfigurationByEnterCreatesOnce) {
    Configurator c;
    TFNew_Project* d = c.main->new_project_window();
    d->show();
    EXPECT_EQ(d->focusWidget(), d->E_New_Proj);
    EXPECT_TRUE(d->Btn_OK->isDefault());
    EXPECT_EQ(tab_chain(d->E_New_Proj, 3), (QStringList{"E_New_Proj", "Btn_OK", "Btn_Cancel"}));
    d->E_New_Proj->setText("Plant");
    press(d->E_New_Proj, Qt::Key_Return);
    EXPECT_TRUE(c.messages.shown.empty()) << c.messages.last();  // not a second attempt
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(c.session.conf.is_open());
}

TEST(Keyboard, OpenConfigurationByArrowAndEnter) {
    Configurator c;
    for (const char* name : {"Alpha", "Beta"}) {
        std::filesystem::create_directories(c.dir / "PROJECTS" / name / "bin");
    }
    TFOpenConf* d = c.main->open_conf_window();
    d->show();
    EXPECT_EQ(d->focusWidget(), d->ListBox1);
    EXPECT_EQ(tab_chain(d->ListBox1, 3), (QStringList{"ListBox1", "Btn_OK", "Btn_Cancel"}));
    ASSERT_EQ(d->ListBox1->currentRow(), 0);
    press(d->ListBox1, Qt::Key_Down);
    press(d->ListBox1, Qt::Key_Return);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->Name_Conf, d->ListBox1->item(1)->text().toStdString());
}

TEST(Keyboard, CommunicationWindowStartsInItsFirstFieldAndEnterPressesOk) {
    Configurator c;
    std::filesystem::create_directories(c.dir / "PROJECTS" / "Plant" / "bin");
    c.session.open("Plant");
    auto* d = c.main->findChild<TFParGen*>();
    ASSERT_TRUE(d);
    d->show();
    QWidget* first = d->focusWidget();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->inherits("QLineEdit") || first->inherits("QComboBox") ||
                first->inherits("QCheckBox"))
        << first->metaObject()->className();
    // Reading order: every control Tab reaches lies below or right of the one before.
    QWidget* w = first;
    for (int i = 0; i < 12; ++i) {
        QWidget* next = w->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible())
            next = next->nextInFocusChain();
        if (next == first) break;
        const QPoint a = w->mapTo(d, QPoint()), b = next->mapTo(d, QPoint());
        EXPECT_TRUE(b.y() > a.y() || (b.y() == a.y() && b.x() > a.x()))
            << w->objectName().toStdString() << " then " << next->objectName().toStdString();
        w = next;
    }
    d->Btn_Cancel->setFocus();
    d->hide();
    d->show();
    EXPECT_EQ(d->focusWidget(), first) << "the same field at every showing";
    EXPECT_TRUE(d->Btn_OK->isDefault());
    press(first, Qt::Key_Return);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::exists(c.session.conf.files.FileName_ParGen));
}

TEST(MainWindowNames, ALongConfigurationNameIsCutAndItsTooltipHoldsIt) {
    Configurator c;
    const std::string long_name(120, 'W');
    for (const std::string& name : {std::string("Plant"), long_name}) {
        std::filesystem::create_directories(c.dir / "PROJECTS" / name / "bin");
        c.session.settings.Conf_Name = name;
        c.session.open(name);
        TFVireoneFirmWare w(c.session);
        auto* l = w.findChild<QLabel*>(QStringLiteral("L_Name_Conf_L2"));
        ASSERT_TRUE(l);
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
        if (name == "Plant") {
            EXPECT_EQ(l->text(), "Plant");
        } else {
            EXPECT_NE(l->text().toStdString(), name);
            EXPECT_TRUE(l->text().contains(QChar(0x2026))) << l->text().toStdString();
            EXPECT_EQ(l->toolTip().toStdString(), name);
        }
    }
}

}  // namespace
}  // namespace vireon::gui
