// Every window of every product, in English and in Italian, fits a 1366x768
// screen and shows its captions whole: each label, check box, button and
// group box title is at least as wide as its text needs (Qt's own measure of
// the widget) and lies inside its window. Windows are found as the main
// window creates them, so a window added later is measured without a line
// here; the windows made on demand (the group address import) and the pages
// reached only by a step (the update page's options, the Scan & Decode
// window's wireless layout) are brought up as the user brings them up. The
// test also names the windows it must have measured, so that a window the
// search stops finding fails instead of passing unmeasured.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/variants.h"
#include "editors/ga_import.h"
#include "editors/knx_access.h"
#include "gui/boot_tcp.h"
#include "gui/ga_import_dialog.h"
#include "gui/main_window.h"
#include "gui/scan_decode.h"
#include "message_recorder.h"
#include "scan_pages.h"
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
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->title().isEmpty()) continue;
            // The title, a blank after it and the frame's margin on each side.
            text = box->title();
            needed = box->fontMetrics().horizontalAdvance(text + QLatin1Char(' ')) + 16;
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

// One window as shown, every tab of every tab widget in turn.
std::vector<std::string> faults_with_tabs(QWidget* window) {
    std::vector<std::string> found = faults_of(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            for (std::string& f : faults_of(window)) found.push_back(std::move(f));
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// A small group address export: a main group, a middle group, addresses.
constexpr const char* kExport =
    "\"Main\";\"Middle\";\"Sub\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";"
    "\"DatapointType\";\"Security\"\n"
    "\"Lighting of the whole building\";;;\"1/-/-\";;;\"\";\"\";\"Auto\"\n"
    ";\"Hall\";;\"1/0/-\";;;\"\";\"\";\"Auto\"\n"
    ";;\"Hall light\";\"1/0/1\";;;\"\";\"DPST-1-1\";\"Auto\"\n"
    ";;\"Hall level\";\"1/0/2\";;;\"\";\"DPST-5-1\";\"Auto\"\n";

// Every top-level window the program creates, the main window first, then
// the windows and pages that need a step to appear. `seen` collects the
// object names measured.
std::vector<std::string> faults_of_program(TFVireoneFirmWare& main, Session& session,
                                           const std::filesystem::path& dir,
                                           std::set<std::string>& seen) {
    std::vector<QWidget*> windows{&main};
    for (QWidget* w : main.findChildren<QWidget*>()) {
        if (w->isWindow() && w->objectName() != QLatin1String("MessageBox")) windows.push_back(w);
    }
    std::vector<std::string> out;
    auto measure = [&](QWidget* window, const std::string& as) {
        window->show();
        QApplication::processEvents();
        seen.insert(as);
        for (std::string& f : faults_with_tabs(window)) out.push_back(std::move(f));
    };
    for (QWidget* window : windows) {
        measure(window, window->objectName().toStdString());
        // The update page's second page: what to send.
        if (auto* boot = qobject_cast<TFBootTCP*>(window)) {
            boot->set_echo([](const std::string&) { return EchoResult{EchoReply::Replied, {}}; });
            boot->Btn_Ping->click();
            boot->Btn_Next->click();
            EXPECT_TRUE(boot->P_Page2->isVisibleTo(boot)) << "Next did not reach the options";
            if (boot->P_Page2->isVisibleTo(boot)) measure(boot, "TFBootTCP options");
        }
        window->hide();
    }
    // The import of group addresses, made when the KNX window's button is
    // pressed, for the products with a KNX table.
    const int code = session.code();
    if (code != 14 && code != 1014) {
        test::write_text(dir / "ga.csv", kExport);
        const GroupAddressExport exported = read_group_address_export(dir / "ga.csv");
        EXPECT_TRUE(exported.ok()) << exported.error;
        const KnxAccessTable table(code, knx_sizes(code, {}));
        TFImportGroupAddresses dialog(session, table, exported);
        measure(&dialog, dialog.objectName().toStdString());
        dialog.hide();
    }
    // Scan & Decode listening on the radio, for the M-Bus products.
    if (Is_MBus_Variant(code)) {
        const std::unique_ptr<QWidget> scan = screenshots::scan_window_at(session, "wireless-grid");
        if (scan) {
            auto* window = qobject_cast<TFScanDecode*>(scan.get());
            EXPECT_TRUE(window && window->wireless()) << "the wireless layout was not reached";
            measure(scan.get(), "TFScanDecode wireless");
            scan->hide();
        }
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
    auto* box = new QGroupBox(QStringLiteral("Impostazioni della connessione"), &window);
    box->setObjectName(QStringLiteral("box"));
    box->setGeometry(0, 60, 80, 60);
    auto* wide_box = new QGroupBox(QStringLiteral("On"), &window);
    wide_box->setGeometry(100, 60, 120, 60);
    window.show();
    std::vector<std::string> found = faults_of(&window);
    ASSERT_EQ(found.size(), 3u);
    std::sort(found.begin(), found.end());
    EXPECT_NE(found[0].find("W/box \"Impostazioni della connessione\" needs"), std::string::npos)
        << found[0];
    EXPECT_NE(found[1].find("W/cut"), std::string::npos) << found[1];
    EXPECT_NE(found[2].find("W/outside \"OK\" reaches outside"), std::string::npos) << found[2];
    window.resize(1400, 200);
    EXPECT_EQ(faults_of(&window).size(), 3u);  // now too wide; the button lies inside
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
            std::filesystem::copy_file(std::filesystem::path(VIREON_SOURCE_DIR) / "data" /
                                           (std::string(language) + ".lng"),
                                       dir / "LANGUAGE" / (std::string(language) + ".lng"));
            test::write_text(dir / "Vireon.xml",
                             std::string("<Conf_Settings><lastproj><projectname>Plant</projectname>"
                                         "</lastproj><lastlang><language>") +
                                 language + "</language></lastlang></Conf_Settings>");
            Session s = Session::start(dir.path(), code);
            ASSERT_EQ(s.settings.Lang_Name, language);
            TFVireoneFirmWare main(s);
            std::set<std::string> seen;
            for (const std::string& fault : faults_of_program(main, s, dir.path(), seen))
                ADD_FAILURE() << fault;
            for (const char* name : {"TFVireoneFirmWare", "TFSoftOptions", "TFAbout", "TFBootTCP",
                                     "TFBootTCP options", "TFNew_Project", "TFOpenConf"}) {
                EXPECT_TRUE(seen.count(name)) << name << " was not measured";
            }
            if (code != 14 && code != 1014) {
                EXPECT_TRUE(seen.count("TFImportGroupAddresses")) << "the import was not measured";
                EXPECT_TRUE(seen.count("TFKNXAccess")) << "the KNX window was not measured";
            }
            if (Is_MBus_Variant(code)) {
                EXPECT_TRUE(seen.count("TFScanDecode wireless")) << "no wireless layout measured";
            }
        }
    }
}

}  // namespace
}  // namespace vireon::gui
