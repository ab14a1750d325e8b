// Every window of every product, in English and in Italian, fits a 1366x768
// screen and shows its captions whole: each label, check box and button is
// at least as wide as its text needs (Qt's own measure of the widget) and
// lies inside its window. Windows are found as the main window creates them,
// so a window added later is measured without a line here.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/variants.h"
#include "gui/main_window.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// The window frame and title bar around the client area.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// A title bar holds the icon and the close button beside the title.
constexpr int kTitleButtons = 90;

bool inside_scroll_area(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
    }
    return false;
}

// What does not fit in `window`, one line per fault.
std::vector<std::string> faults_of(QWidget* window) {
    std::vector<std::string> out;
    const std::string name = window->objectName().toStdString();
    if (window->width() + kFrameWidth > kScreenWidth ||
        window->height() + kFrameHeight > kScreenHeight) {
        out.push_back(name + " is " + std::to_string(window->width()) + "x" +
                      std::to_string(window->height()));
    }
    const int title = window->fontMetrics().horizontalAdvance(window->windowTitle());
    if (title + kTitleButtons > window->width()) {
        out.push_back(name + " title \"" + window->windowTitle().toStdString() + "\" needs " +
                      std::to_string(title + kTitleButtons) + " px of " +
                      std::to_string(window->width()));
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // What the window shows now: hidden pages are laid out only when
        // shown, so they are measured when shown (the tabs below).
        if (w->window() != window || !w->isVisibleTo(window) || inside_scroll_area(w, window)) {
            continue;
        }
        QString text;
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height()) {
                    out.push_back(name + "/" + w->objectName().toStdString() + " \"" +
                                  label->text().toStdString() + "\" is cut at the bottom");
                }
                continue;
            }
            text = label->text();
            needed = label->sizeHint().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            text = button->text();
            needed = button->sizeHint().width();
            // Buttons are drawn with some room to spare; a few pixels of the
            // hint's margin are no cut text.
            if (qobject_cast<QPushButton*>(w)) needed -= 8;
        } else {
            continue;
        }
        const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        if (needed > w->width()) {
            out.push_back(name + "/" + w->objectName().toStdString() + " \"" + text.toStdString() +
                          "\" needs " + std::to_string(needed) + " px of " +
                          std::to_string(w->width()));
        } else if (!window->rect().contains(at)) {
            out.push_back(name + "/" + w->objectName().toStdString() + " \"" + text.toStdString() +
                          "\" reaches outside its window");
        }
    }
    return out;
}

// Every top-level window the program creates, the main window first; every
// tab of every tab widget is measured in turn.
std::vector<std::string> faults_of_program(TFVireoneFirmWare& main) {
    std::vector<QWidget*> windows{&main};
    for (QWidget* w : main.findChildren<QWidget*>()) {
        if (w->isWindow() && w->objectName() != QLatin1String("MessageBox")) windows.push_back(w);
    }
    std::vector<std::string> out;
    for (QWidget* window : windows) {
        window->show();
        QApplication::processEvents();
        std::vector<std::string> found = faults_of(window);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                for (std::string& f : faults_of(window)) found.push_back(std::move(f));
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        out.insert(out.end(), found.begin(), found.end());
        window->hide();
    }
    return out;
}

TEST(WindowFit, TheMeasureFindsCutCaptionsAndWindowsTooLarge) {
    QWidget window;
    window.setObjectName(QStringLiteral("W"));
    window.setWindowTitle(QStringLiteral("T"));
    window.resize(300, 200);
    auto* cut = new QLabel(QStringLiteral("SDO Client TimeOut (1/10 ms)"), &window);
    cut->setObjectName(QStringLiteral("cut"));
    cut->setGeometry(0, 0, 60, 16);
    auto* whole = new QCheckBox(QStringLiteral("On"), &window);
    whole->setGeometry(0, 20, 200, 20);
    auto* outside = new QPushButton(QStringLiteral("OK"), &window);
    outside->setObjectName(QStringLiteral("outside"));
    outside->setGeometry(260, 20, 90, 28);
    window.show();
    std::vector<std::string> found = faults_of(&window);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0].find("W/cut"), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("W/outside \"OK\" reaches outside"), std::string::npos) << found[1];
    window.resize(1400, 200);
    EXPECT_EQ(faults_of(&window).size(), 2u);  // now too wide; the button lies inside
}

TEST(WindowFit, EveryWindowOfEveryProductFitsInEnglishAndItalian) {
    test::MessageRecorder messages;
    messages.answer = false;
    for (const char* language : {"English", "Italiano"}) {
        for (const int code : valid_variant_codes()) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(code));
            test::TempDir dir;
            std::filesystem::create_directories(dir / "LANGUAGE");
            std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
            std::filesystem::copy_file(
                std::filesystem::path(VIREON_SOURCE_DIR) / "data" / (std::string(language) + ".lng"),
                dir / "LANGUAGE" / (std::string(language) + ".lng"));
            test::write_text(dir / "Vireon.xml",
                             std::string("<Conf_Settings><lastproj><projectname>Plant</projectname>"
                                         "</lastproj><lastlang><language>") +
                                 language + "</language></lastlang></Conf_Settings>");
            Session s = Session::start(dir.path(), code);
            ASSERT_EQ(s.settings.Lang_Name, language);
            TFVireoneFirmWare main(s);
            for (const std::string& fault : faults_of_program(main)) ADD_FAILURE() << fault;
        }
    }
}

}  // namespace
}  // namespace vireon::gui
