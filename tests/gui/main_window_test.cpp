#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <vector>

#include "core/session.h"
#include "gui/about.h"
#include "gui/main_window.h"
#include "gui/new_project.h"
#include "gui/open_conf.h"
#include "gui/ui_common.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

using test::TempDir;

using Messages = test::MessageRecorder;

QString label(const QWidget& w, const char* name) {
    return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

std::vector<QString> visible_step_buttons(const TFVireoneFirmWare& w) {
    std::vector<QString> out;
    for (const StepButtonInfo& info : all_step_buttons()) {
        QPushButton* b = w.button(std::string(info.control));
        if (!b->isHidden()) out.push_back(b->text());
    }
    return out;
}

TEST(MainWindow, LaysOutTheStepsOfEachVariant) {
    struct Case {
        int code;
        std::size_t rows;
        std::vector<QString> buttons;
        bool scan, partner;
    } cases[] = {
        {13, 4, {"New Configuration", "Open Configuration", "Set Communication", "KNX Access", "Update Device"}, false, false},
        {10, 5, {"New Configuration", "Open Configuration", "Set Communication", "KNX Access", "M-Bus", "Update Device"}, true, false},
        {6, 8, {"New Configuration", "Open Configuration", "Set Communication", "KNX Access", "Set SDO Server", "Set SDO Client", "Set PDO Access", "EDS File", "Update Device"}, false, false},
        {1014, 3, {"New Configuration", "Open Configuration", "Set Communication", "Update Device"}, false, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Session s = Session::start(dir.path(), c.code);
        TFVireoneFirmWare w(s);
        EXPECT_EQ(visible_step_buttons(w), c.buttons) << c.code;
        EXPECT_EQ(w.windowTitle().toStdString(), variant(c.code).title_text);
        EXPECT_EQ(label(w, "L_SW_Code").toStdString(), variant(c.code).sw_code);
        EXPECT_EQ(label(w, "L_SW_Desc").toStdString(), variant(c.code).sw_desc);
        for (std::size_t r = 1; r <= 8; ++r) {
            auto* l = w.findChild<QLabel*>(QString("L_Step_%1").arg(r));
            EXPECT_EQ(!l->isHidden(), r <= c.rows) << c.code << " row " << r;
        }
        // The update button sits in the last row; the window ends 152 px below it.
        QPushButton* update = w.button("Btn_CreateBin");
        EXPECT_EQ(update->y(), 112 + 44 * int(c.rows - 1));
        EXPECT_EQ(w.height(), update->y() + 152);
        EXPECT_EQ(w.width(), 694);
        EXPECT_EQ(!w.button("Btn_ScanDecode")->isHidden(), c.scan);
        EXPECT_EQ(!w.findChild<QLabel*>("I_Halvern")->isHidden(), c.partner);
        EXPECT_EQ(!w.findChild<QLabel*>("L_Corvane")->isHidden(), !c.partner);
    }
}

TEST(MainWindow, ConfigurationStepsNeedAnOpenConfiguration) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    TFVireoneFirmWare w(s);
    EXPECT_EQ(label(w, "L_Name_Conf"), "No Configuration Opened ");
    EXPECT_EQ(label(w, "L_Name_Conf_L2"), "Use Step1 to open or create new configuration");
    Messages messages;
    bool ran = false;
    w.set_action("Btn_Prm_Gen", [&] { ran = true; });
    for (const char* b : {"Btn_Prm_Gen", "Btn_KNX_Access", "Btn_CreateBin"}) {
        w.button(b)->click();
        EXPECT_EQ(QString::fromStdString(messages.last()), "Error! Project not Valid") << b;
        EXPECT_EQ(messages.shown.back().kind, MessageKind::Error);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(messages.shown.size(), 3u);

    std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
    s.open("Plant");
    w.button("Btn_Prm_Gen")->click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(messages.shown.size(), 3u);
}

TEST(MainWindow, CreateDialogChecksAndOpensTheNewConfiguration) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    TFVireoneFirmWare w(s);
    Messages messages;
    TFNew_Project* dialog = w.new_project_window();
    auto attempt = [&](const QString& name) {
        dialog->E_New_Proj->setText(name);
        dialog->Btn_OK->click();
        return QString::fromStdString(messages.last());
    };
    EXPECT_EQ(attempt(""), "Error! Name Project is not valid");
    EXPECT_EQ(attempt("../x"), "Error! Name project is not valid");
    EXPECT_EQ(attempt("a/b"), "Error! Name project is not valid");
    EXPECT_FALSE(s.conf.is_open());
    messages.shown.clear();
    EXPECT_EQ(attempt("Plant"), QString());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(s.conf.is_open());
    EXPECT_EQ(s.settings.Conf_Name, "Plant");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "PROJECTS" / "Plant" / "bin"));
    EXPECT_EQ(attempt("Plant"), "Error! Name project is not valid because directory already exists");
}

TEST(MainWindow, RestoringMinimizedDialogsKeepsWhatTheUserDid) {
    TempDir dir;
    std::filesystem::create_directories(dir / "PROJECTS" / "Alpha");
    std::filesystem::create_directories(dir / "PROJECTS" / "Beta");
    Session s = Session::start(dir.path(), 13);
    TFVireoneFirmWare w(s);
    TFNew_Project* create = w.new_project_window();
    create->show();
    create->E_New_Proj->setText("Half typed");
    create->showMinimized();
    create->showNormal();
    EXPECT_EQ(create->E_New_Proj->text(), "Half typed");
    create->hide();
    create->show();  // a new showing starts empty
    EXPECT_EQ(create->E_New_Proj->text(), "");
    create->hide();

    TFOpenConf* open = w.open_conf_window();
    open->show();
    open->ListBox1->setCurrentRow(1);
    emit open->ListBox1->itemClicked(open->ListBox1->item(1));
    const std::string picked = open->Name_Conf;
    open->showMinimized();
    open->showNormal();
    EXPECT_EQ(open->Name_Conf, picked);
    open->hide();
}

TEST(MainWindow, MenuThroughTheButtonsAndRememberedConfiguration) {
    TempDir dir;
    std::filesystem::create_directories(dir / "PROJECTS" / "Alpha");
    std::filesystem::create_directories(dir / "PROJECTS" / "Beta");
    {
        Session s = Session::start(dir.path(), 13);
        TFVireoneFirmWare w(s);
        Messages messages;
        // The create dialog, driven as a user would: type, press Enter.
        QTimer::singleShot(0, [&] {
            TFNew_Project* d = w.new_project_window();
            d->E_New_Proj->setText("Gamma");
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(d->E_New_Proj, &enter);
        });
        w.button("Btn_New")->click();
        EXPECT_EQ(label(w, "L_Name_Conf"), "Opened Configuration of the Converter : ");
        EXPECT_EQ(label(w, "L_Name_Conf_L2"), "Gamma");

        // The open dialog preselects the open configuration ignoring case.
        s.open("alpha");
        QTimer::singleShot(0, [&] {
            TFOpenConf* d = w.open_conf_window();
            EXPECT_EQ(d->Name_Conf, "Alpha");
            EXPECT_EQ(d->ListBox1->count(), 3);
            d->ListBox1->setCurrentRow(-1);
            for (int i = 0; i < d->ListBox1->count(); ++i) {
                if (d->ListBox1->item(i)->text() == "Beta") {
                    emit d->ListBox1->itemClicked(d->ListBox1->item(i));
                }
            }
            d->Btn_OK->click();
        });
        w.button("Btn_Open")->click();
        EXPECT_EQ(s.conf.Conf_Name, "Beta");
        EXPECT_EQ(label(w, "L_Name_Conf_L2"), "Beta");
        w.close();  // closing saves the settings
        EXPECT_TRUE(messages.shown.empty());
    }
    Session again = Session::start(dir.path(), 13);
    EXPECT_TRUE(again.conf.is_open());
    EXPECT_EQ(again.conf.Conf_Name, "Beta");
}

TEST(MainWindow, ScanAndDecodeAsksBeforeReplacingTheMBusNetwork) {
    TempDir dir;
    Session s = Session::start(dir.path(), 10);
    std::filesystem::create_directories(dir / "PROJECTS" / "Meters");
    s.open("Meters");
    TFVireoneFirmWare w(s);
    int opened = 0;
    w.set_action("Btn_ScanDecode", [&] { ++opened; });
    Messages messages;
    w.button("Btn_ScanDecode")->click();  // no M_Bus.xml yet: no question
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(messages.shown.empty());
    test::write_text(s.conf.files.FileName_M_Bus, "<M_Bus/>");
    messages.answer = false;
    w.button("Btn_ScanDecode")->click();
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].yes_no);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    messages.answer = true;
    w.button("Btn_ScanDecode")->click();
    EXPECT_EQ(opened, 2);
}

TEST(MainWindow, UpdateTimerRunsOnlyWithBothInternetOptions) {
    for (auto [internet, update] : {std::pair{true, true}, {true, false}, {false, true}}) {
        TempDir dir;
        Settings settings;
        settings.Enable_Internet = internet;
        settings.Enable_Update = update;
        ASSERT_TRUE(Save_Setting(settings, dir / "Vireon.xml"));
        Session s = Session::start(dir.path(), 13);
        TFVireoneFirmWare w(s);
        EXPECT_EQ(w.Timer_Update.isActive(), internet && update);
        EXPECT_EQ(w.Timer_Update.interval(), 60000);
    }
}

TEST(MainWindow, UpdateDeviceCompilesThenOpensTheUpdateStep) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
    s.open("Plant");
    test::write_text(s.conf.files.FileName_ParGen, "<Par_Gen/>");  // saved once
    TFVireoneFirmWare w(s);
    int update_windows = 0;
    w.set_action("Btn_CreateBin", [&] { ++update_windows; });
    Messages messages;
    w.button("Btn_CreateBin")->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(update_windows, 1);
    const auto bank = s.conf.files.bin_dir / "bank.bin";
    EXPECT_EQ(std::filesystem::file_size(bank), 26624u);

    // A broken file stops before any bank is written or the window opens.
    std::filesystem::remove(bank);
    test::write_text(s.conf.files.FileName_KNX_SetAccess, "<BACnet_to_KNX>");
    w.button("Btn_CreateBin")->click();
    EXPECT_EQ(update_windows, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(messages.last()).contains("KNX_SetAccess.xml"));
    EXPECT_FALSE(std::filesystem::exists(bank));

    // So does a value the checks refuse, with the check's own message.
    std::filesystem::remove(s.conf.files.FileName_KNX_SetAccess);
    test::write_text(s.conf.files.FileName_ParGen,
                     "<Par_Gen><EtherNetIP_IP1>300</EtherNetIP_IP1></Par_Gen>");
    w.button("Btn_CreateBin")->click();
    EXPECT_EQ(update_windows, 1);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.last().find(
                  "ParGen.xml: Error EtherNet/IP!! IP Address 1 must be between 0 and 255"),
              std::string::npos)
        << messages.last();
    EXPECT_FALSE(std::filesystem::exists(bank));
}

TEST(MainWindow, OpenWithEmptyProjectsLeavesNothingOpen) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    std::filesystem::create_directories(dir / "PROJECTS" / "Old");
    s.open("Old");
    std::filesystem::remove(dir / "PROJECTS" / "Old");
    TFVireoneFirmWare w(s);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(w.open_conf_window()->ListBox1->count(), 0);
        w.open_conf_window()->Btn_OK->click();
    });
    w.button("Btn_Open")->click();
    EXPECT_FALSE(s.conf.is_open());
    EXPECT_EQ(label(w, "L_Name_Conf"), "No Configuration Opened ");
}

TEST(MainWindow, LanguageChangeReachesTheWindows) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    TFVireoneFirmWare w(s);
    test::write_text(dir / "LANGUAGE" / "Italiano.lng",
                     "STR15 = Nuova Configurazione\nSTR25 = Crea\nSTR1 = Passo 1\n");
    s.settings.Lang_Name = "Italiano";
    w.Change_Language();
    EXPECT_EQ(w.button("Btn_New")->text(), "Nuova Configurazione");
    EXPECT_EQ(label(w, "L_Step_1"), "Passo 1");
    EXPECT_EQ(w.new_project_window()->windowTitle(), "Crea");
}

TEST(MainWindow, FailedSettingsWriteIsReportedAtExit) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    std::filesystem::create_directories(dir / "Vireon.xml");  // a folder blocks the file
    TFVireoneFirmWare w(s);
    Messages messages;
    w.show();
    w.close();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(messages.last()).contains("Vireon.xml"));
    EXPECT_FALSE(w.isVisible());
}

TEST(About, ShowsTheVariantsIdentity) {
    for (auto [code, desc, sw, version, manual, partner] :
         {std::tuple{13, "EtherNet/IP / KNX - Converter", "CFX-113", "1.004", "DCX-113", false},
          std::tuple{1012, "Gateway PROFINET - KNX TP", "HV-G212", "1.205", "HV-D212", true}}) {
        TempDir dir;
        Session s = Session::start(dir.path(), code);
        TFVireoneFirmWare w(s);
        TFAbout* about = w.about_window();
        about->show();
        EXPECT_EQ(about->Label2->text(), desc);
        EXPECT_EQ(about->Label9->text(), sw);
        EXPECT_EQ(about->Label10->text(), version);
        EXPECT_EQ(about->Label12->text(), manual);
        EXPECT_EQ(about->I_Halvern->isVisible(), partner);
        EXPECT_EQ(about->Image2->isVisible(), !partner);
        EXPECT_EQ(about->Label4->isVisible(), !partner);
        EXPECT_EQ(about->size(), QSize(406, 148));
        if (partner) {
            EXPECT_FALSE(about->logo_click());
        }
        about->close();
    }
}

}  // namespace
}  // namespace vireon::gui
