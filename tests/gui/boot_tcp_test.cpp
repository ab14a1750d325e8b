#include "gui/boot_tcp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include "core/session.h"
#include "gui/main_window.h"
#include "gui/start_program.h"
#include "gui/ui_common.h"
#include "message_recorder.h"
#include "temp_dir.h"
#include "update/update_outcome.h"

namespace vireon::gui {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

using Messages = test::MessageRecorder;

// A configurator beside its folders, with the update window of the variant.
struct Fixture {
    TempDir dir;
    Session session;
    std::unique_ptr<TFVireoneFirmWare> main;
    TFBootTCP* w = nullptr;
    explicit Fixture(int code = 13, const std::string& settings = {}) {
        if (!settings.empty()) test::write_text(dir / "Vireon.xml", settings);
        session = Session::start(dir.path(), code);
        main = std::make_unique<TFVireoneFirmWare>(session);
        w = main->findChild<TFBootTCP*>();
    }
    void type_address(const QString& a, const QString& b, const QString& c, const QString& d) {
        w->E_IP1->setText(a);
        w->E_IP2->setText(b);
        w->E_IP3->setText(c);
        w->E_IP4->setText(d);
    }
    QStringList fields() const {
        return {w->E_IP1->text(), w->E_IP2->text(), w->E_IP3->text(), w->E_IP4->text()};
    }
};

std::string settings_with_ip(const char* ip) {
    return std::string("<Conf_Settings><lastipadd><ipaddress>") + ip +
           "</ipaddress></lastipadd></Conf_Settings>";
}

TEST(UpdateWindow, ShowingProposesTheLastAddressOnTheFirstPage) {
    struct Case {
        std::string settings;
        QStringList fields;
    } cases[] = {
        {"", {"192", "168", "2", "205"}},
        {settings_with_ip(" 10. 1 .2.3 "), {"10", "1", "2", "3"}},
        {settings_with_ip("192.168.2"), {"0", "0", "0", "0"}},  // three parts: fields unchanged
        {settings_with_ip(""), {"0", "0", "0", "0"}},
        {settings_with_ip("1.2.3.999"), {"0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        Fixture f(13, c.settings);
        ASSERT_NE(f.w, nullptr);
        f.w->show();
        EXPECT_EQ(f.fields(), c.fields) << c.settings;
        EXPECT_TRUE(f.w->P_Page1->isVisible());
        EXPECT_FALSE(f.w->P_Page2->isVisible());
        EXPECT_TRUE(f.w->Btn_Next->isVisible());
        EXPECT_FALSE(f.w->Btn_Update->isVisible());
        EXPECT_EQ(f.w->LPing->text(), "");
        EXPECT_EQ(f.w->windowTitle(), "Update Firmware from Ethernet (UDP)");
        EXPECT_EQ(f.w->L_SW_Desc->text(), "Update Firmware from Ethernet (UDP)");
        EXPECT_EQ(f.w->L_SW_Code->text(), "CFX-113");
        EXPECT_TRUE(f.w->L_IP_Address->text().startsWith("Insert the IP Address of "));
        EXPECT_TRUE(f.w->L_IP_Address->text().endsWith(" GWX-113"));
        EXPECT_EQ(f.w->size(), QSize(350, 233));
        f.w->hide();
    }
    Fixture partner(1014);
    partner.w->show();
    EXPECT_TRUE(partner.w->L_IP_Address->text().endsWith(" HV-G214"));
}

TEST(UpdateWindow, DotMovesToTheNextFieldExceptInTheLast) {
    Fixture f;
    f.w->show();
    f.type_address("", "", "", "");
    auto type = [](QLineEdit* e, const QString& text) {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch == u'.' ? Qt::Key_Period : Qt::Key_1,
                            Qt::NoModifier, ch);
            QApplication::sendEvent(e, &press);
        }
    };
    f.w->E_IP1->setFocus();
    type(f.w->E_IP1, "10.");
    EXPECT_EQ(f.w->focusWidget(), f.w->E_IP2);
    type(f.w->E_IP2, "1.");
    EXPECT_EQ(f.w->focusWidget(), f.w->E_IP3);
    type(f.w->E_IP3, "2.");
    EXPECT_EQ(f.w->focusWidget(), f.w->E_IP4);
    type(f.w->E_IP4, "3.");
    EXPECT_EQ(f.fields(), (QStringList{"10", "1", "2", "3."}));
}

// Typing a new address over the proposed one: the dot lands in the next field
// with its old text selected, so the digits typed next replace it.
TEST(UpdateWindow, DotSelectsTheNextFieldSoTypingReplacesTheProposal) {
    Fixture f;
    f.w->show();
    f.type_address("192", "168", "2", "205");
    auto type = [&f](const QString& text) {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch == u'.' ? Qt::Key_Period : Qt::Key_1,
                            Qt::NoModifier, ch);
            QApplication::sendEvent(f.w->focusWidget(), &press);
        }
    };
    f.w->E_IP1->setFocus();
    f.w->E_IP1->selectAll();
    type("10.0.0.7");
    EXPECT_EQ(f.fields(), (QStringList{"10", "0", "0", "7"}));
}

TEST(UpdateWindow, EchoFromTheLocalHostFindsTheDeviceAndNextStoresTheAddress) {
    Fixture f;
    f.w->show();
    f.type_address("127", "0", "0", "1");
    Messages messages;
    f.w->Btn_NextClick();  // nothing searched yet: nothing can have been found missing
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The device has not been searched for yet: press \"Ping\" to search for it at "
              "this address first.");
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(f.w->P_Page1->isVisible());

    f.w->Btn_Ping->click();
    if (f.w->LPing->toolTip().contains("not permitted"))
        GTEST_SKIP() << f.w->LPing->toolTip().toStdString();
    EXPECT_EQ(f.w->LPing->text(), "Device Found!");
    EXPECT_EQ(f.w->LPing->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_TRUE(f.w->Esegui_Ping);
    EXPECT_TRUE(f.w->Btn_Ping->isEnabled());

    f.w->Btn_Next->click();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(f.w->P_Page1->isVisible());
    EXPECT_FALSE(f.w->Btn_Cancel->isVisible());
    EXPECT_TRUE(f.w->P_Page2->isVisible());
    EXPECT_TRUE(f.w->Btn_Update->isVisible());
    EXPECT_EQ(f.session.settings.Last_IP, "127.0.0.1");

    // Showing the window again starts over on page 1 with the echo test undone.
    f.w->hide();
    f.w->show();
    EXPECT_TRUE(f.w->P_Page1->isVisible());
    EXPECT_FALSE(f.w->Esegui_Ping);
    EXPECT_EQ(f.fields(), (QStringList{"127", "0", "0", "1"}));
}

// Minimizing and restoring the window is not a new showing: the page, the
// echo result and the typed address stay.
TEST(UpdateWindow, RestoringAMinimizedWindowKeepsItsPageAndEchoResult) {
    Fixture f(13, settings_with_ip("10.1.2.3"));
    Messages messages;
    f.w->show();
    f.type_address("127", "0", "0", "1");
    f.w->set_echo([](const std::string&) { return EchoResult{EchoReply::Replied, {}}; });
    f.w->Btn_Ping->click();
    ASSERT_EQ(f.w->LPing->text(), "Device Found!");
    f.w->showMinimized();
    f.w->showNormal();
    EXPECT_TRUE(f.w->Esegui_Ping);
    EXPECT_EQ(f.w->LPing->text(), "Device Found!");
    EXPECT_EQ(f.fields(), (QStringList{"127", "0", "0", "1"}));

    f.w->Btn_Next->click();
    ASSERT_TRUE(f.w->P_Page2->isVisible());
    f.w->showMinimized();
    f.w->showNormal();
    EXPECT_TRUE(f.w->P_Page2->isVisible());
    EXPECT_TRUE(f.w->Btn_Update->isVisible());
    EXPECT_FALSE(f.w->P_Page1->isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

// Every loopback address answers on Linux, so a device that does not answer
// is an echo that never gets a reply; the clock is virtual, each attempt
// spending its 400 ms time-out.
TEST(UpdateWindow, SilentDeviceIsNotFoundWhenTheTestTimeRunsOut) {
    Fixture f;
    f.w->show();
    f.type_address("127", "0", "0", "77");
    auto now = std::chrono::steady_clock::time_point{};
    int attempts = 0;
    std::string asked;
    f.w->set_clock([&] { return now; });
    f.w->set_echo([&](const std::string& address) {
        asked = address;
        ++attempts;
        now += 400ms;
        return EchoResult{EchoReply::NotReplied, {}};
    });
    f.w->Btn_Ping->click();
    EXPECT_EQ(asked, "127.0.0.77");
    EXPECT_EQ(attempts, 25);  // 10 s of 400 ms attempts
    EXPECT_EQ(f.w->LPing->text(), "Device Not Found!");
    EXPECT_EQ(f.w->LPing->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(f.w->Esegui_Ping);
    Messages messages;
    f.w->Btn_Next->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Device not found in network");
    EXPECT_TRUE(f.w->P_Page1->isVisible());
    EXPECT_EQ(f.session.settings.Last_IP, "192.168.2.205");

    // A device that answers stops the test after two counted replies.
    attempts = 0;
    f.w->set_echo([&](const std::string&) {
        ++attempts;
        now += 1ms;
        return EchoResult{EchoReply::Replied, {}};
    });
    f.w->Btn_Ping->click();
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(f.w->Esegui_Ping);
}

TEST(UpdateWindow, AnAddressThatCannotBeUsedIsAnError) {
    for (QStringList address :
         {QStringList{"127", "0", "0", "x"}, QStringList{"127", "0", "0", ""},
          QStringList{"127", "0", "0", "300"}, QStringList{"127", "255", "255", "255"}}) {
        Fixture f;
        f.w->show();
        f.type_address(address[0], address[1], address[2], address[3]);
        f.w->Esegui_Ping = true;
        f.w->Btn_Ping->click();
        EXPECT_EQ(f.w->LPing->text(), "Error!!! Check the Ip Address")
            << address.join('.').toStdString();
        EXPECT_EQ(f.w->LPing->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_FALSE(f.w->LPing->toolTip().isEmpty());
        EXPECT_FALSE(f.w->Esegui_Ping);
    }
}

// An updater stand-in beside the configurator: it notes that it ran, from
// which folder, and with how many arguments, then takes a moment.
void test_key_return(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

void install_updater(const std::filesystem::path& path) {
    test::write_text(path,
                     "#!/bin/sh\n"
                     "d=$(dirname \"$0\")\n"
                     "echo \"$# $(pwd)\" > \"$d/ran-$(basename \"$0\").txt\"\n"
                     "sleep 0.3\n");
    ::chmod(path.c_str(), 0755);
}

void reach_page_2(Fixture& f) {
    f.w->show();
    f.type_address("127", "0", "0", "1");
    f.w->set_echo([](const std::string&) { return EchoResult{EchoReply::Replied, {}}; });
    f.w->Btn_Ping->click();
    f.w->Btn_Next->click();
    ASSERT_TRUE(f.w->P_Page2->isVisible());
}

TEST(UpdateWindow, ExecuteWritesTheParameterFileAndWaitsForTheUpdater) {
    for (int code : {13, 1010}) {
        Fixture f(code);
        std::filesystem::create_directories(f.dir / "PROJECTS" / "Plant" / "bin");
        f.session.open("Plant");
        const std::string program(updater_program_name(code));
        install_updater(f.dir / program);
        reach_page_2(f);
        f.w->CB_Firmware->setChecked(false);
        f.w->CB_Read_Conf->setChecked(false);
        bool note_was_modal = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (running_note() && QApplication::activeModalWidget() == running_note())
                note_was_modal = true;
        });
        probe.start(20);
        Messages messages;
        f.w->Btn_Update->click();
        probe.stop();
        // The stand-in ends with 0: the update is reported as done.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
        EXPECT_TRUE(note_was_modal) << code;
        EXPECT_EQ(running_note(), nullptr);
        const UpdateTarget target{"127.0.0.1", f.session.folders.Master_Dir,
                                  f.session.conf.Conf_Path};
        EXPECT_EQ(test::read_text(f.dir / "Ethernet_Update.xml"),
                  update_parameters_xml(variant(code), target, {false, true, true, false}));
        // No arguments, and the configurator's own working folder.
        EXPECT_EQ(test::read_text(f.dir / ("ran-" + program + ".txt")),
                  "0 " + std::filesystem::current_path().string() + "\n");
        // The choice stays for the rest of the run.
        f.w->hide();
        f.w->show();
        EXPECT_FALSE(f.w->CB_Firmware->isChecked());
        EXPECT_TRUE(f.w->CB_Conf->isChecked());
    }
}

// An updater stand-in that ends with `code`, leaving `reason` beside itself
// as the real one does (nothing when empty), after `seconds`.
void install_updater_ending(const std::filesystem::path& path, int code, const std::string& reason,
                            const char* seconds = "0") {
    std::string script = "#!/bin/sh\nsleep " + std::string(seconds) + "\n";
    if (!reason.empty()) {
        script +=
            "printf '%s' '" + reason + "' > \"$(dirname \"$0\")/" + kUpdaterResultFile + "\"\n";
    }
    test::write_text(path, script + "exit " + std::to_string(code) + "\n");
    ::chmod(path.c_str(), 0755);
}

TEST(UpdateWindow, EveryEndOfTheUpdaterIsReported) {
    struct Case {
        int code;
        std::string reason;
        MessageKind kind;
        std::vector<QString> said;
    };
    const std::vector<Case> cases{
        {0,
         "Update completed: 1 operation.",
         MessageKind::Information,
         {"The update of the device succeeded.", "Update completed: 1 operation."}},
        {1,
         "Update failed: the device 127.0.0.1 port 2008 stopped answering while writing.",
         MessageKind::Error,
         {"The update of the device failed.", "stopped answering while writing",
          "What to try: check that the device is switched on"}},
        {2,
         "The image file /m/Gwx113.sim cannot be read.",
         MessageKind::Error,
         {"failed", "Gwx113.sim cannot be read", "MASTER folder"}},
        {3,
         "Update failed: the update was stopped.",
         MessageKind::Error,
         {"failed", "was stopped", "run it again"}},
        {7, "", MessageKind::Error, {"failed", "gave no reason (exit code 7)", "What to try"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Fixture f;
        std::filesystem::create_directories(f.dir / "PROJECTS" / "Plant" / "bin");
        f.session.open("Plant");
        install_updater_ending(f.dir / "Ethernet_Update", c.code, c.reason);
        // A reason left by an earlier run is not this run's.
        test::write_text(f.dir / kUpdaterResultFile, "old reason");
        reach_page_2(f);
        f.w->CB_Firmware->setChecked(false);
        Messages messages;
        f.w->Btn_Update->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, c.kind);
        for (const QString& part : c.said) {
            EXPECT_TRUE(messages.shown[0].text.contains(part)) << messages.last();
        }
        EXPECT_FALSE(messages.shown[0].text.contains("old reason"));
    }
}

TEST(UpdateWindow, AnUpdaterStillRunningAtTheEndOfTheWaitIsSaid) {
    Fixture f;
    std::filesystem::create_directories(f.dir / "PROJECTS" / "Plant" / "bin");
    f.session.open("Plant");
    install_updater_ending(f.dir / "Ethernet_Update", 0, "done", "1");
    reach_page_2(f);
    f.w->CB_Firmware->setChecked(false);
    f.w->set_updater_wait(100ms);
    Messages messages;
    f.w->Btn_Update->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(messages.shown[0].text.contains("still running")) << messages.last();
    // Let it end before the next test starts an updater of its own.
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
        started = Start_Program(nullptr, QStringLiteral("/bin/true"), {}, false);
    }
    EXPECT_TRUE(started);
}

TEST(UpdateWindow, AMissingFirmwareImageIsSaidBeforeTheUpdaterStarts) {
    Fixture f;
    std::filesystem::create_directories(f.dir / "PROJECTS" / "Plant" / "bin");
    f.session.open("Plant");
    install_updater(f.dir / "Ethernet_Update");
    const auto ran = f.dir / "ran-Ethernet_Update.txt";
    reach_page_2(f);
    EXPECT_TRUE(f.w->CB_Firmware->isChecked()) << "the box's default stays";
    ASSERT_TRUE(f.w->L_Firmware_Missing->isVisible());
    EXPECT_TRUE(f.w->L_Firmware_Missing->text().contains("Gwx113.sim"));
    EXPECT_LE(f.w->L_Firmware_Missing->geometry().right(), f.w->width());
    Messages messages;
    f.w->Btn_Update->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.shown[0].text.contains(
        QString::fromStdString((f.dir / "MASTER" / "Gwx113.sim").string())));
    EXPECT_TRUE(messages.shown[0].text.contains("untick \"Firmware\""));
    EXPECT_FALSE(std::filesystem::exists(ran));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Ethernet_Update.xml"));

    // Unticked, the configuration alone goes.
    f.w->CB_Firmware->setChecked(false);
    f.w->Btn_Update->click();
    EXPECT_TRUE(std::filesystem::exists(ran));

    // With the image in place the note is gone at the next showing.
    test::write_text(f.dir / "MASTER" / "Gwx113.sim", "image");
    f.w->hide();
    reach_page_2(f);
    EXPECT_FALSE(f.w->L_Firmware_Missing->isVisible());
}

TEST(UpdateWindow, KeyboardEnterAndTabFollowThePage) {
    Fixture f;
    f.w->show();
    EXPECT_EQ(f.w->focusWidget(), f.w->E_IP1);
    EXPECT_TRUE(f.w->Btn_Next->isDefault());
    QStringList chain;
    QWidget* w = f.w->E_IP1;
    for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()) w = w->nextInFocusChain();
        chain << w->objectName();
    }
    EXPECT_EQ(chain, (QStringList{"E_IP1", "E_IP2", "E_IP3", "E_IP4", "Btn_Ping", "Btn_Cancel",
                                  "Btn_Next"}));
    // Enter in an address field presses Next, which wants an echo first.
    Messages messages;
    test_key_return(f.w->E_IP4);
    EXPECT_EQ(messages.last(),
              "The device has not been searched for yet: press \"Ping\" to search for it at "
              "this address first.");
    f.w->set_echo([](const std::string&) { return EchoResult{EchoReply::Replied, {}}; });
    f.w->Btn_Ping->click();
    test_key_return(f.w->E_IP4);
    ASSERT_TRUE(f.w->P_Page2->isVisible());
    EXPECT_EQ(f.w->focusWidget(), f.w->CB_Firmware);
    EXPECT_TRUE(f.w->Btn_Update->isDefault());
}

TEST(UpdateWindow, AMissingUpdaterIsReported) {
    Fixture f;
    reach_page_2(f);
    f.w->CB_Firmware->setChecked(false);  // no image in MASTER here
    Messages messages;
    f.w->Btn_Update->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.shown[0].text.contains(
        QString::fromStdString((f.dir / "Ethernet_Update").string())));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "Ethernet_Update.xml"));
}

TEST(UpdateWindow, UpdateDeviceOpensTheWindowOrSaysThereIsNothingToSend) {
    {
        Fixture f;
        std::filesystem::create_directories(f.dir / "PROJECTS" / "Plant" / "bin");
        f.session.open("Plant");
        test::write_text(f.dir / "PROJECTS" / "Plant" / "ParGen.xml", "<Par_Gen/>");
        bool opened = false;
        QTimer::singleShot(0, [&] {
            opened = f.w->isVisible();
            f.w->Btn_Cancel->click();
        });
        f.main->button("Btn_CreateBin")->click();
        EXPECT_TRUE(opened);
        EXPECT_FALSE(f.w->isVisible());
    }
    for (int code : {7, 8}) {
        Fixture f(code);
        std::filesystem::create_directories(f.dir / "PROJECTS" / "Plant" / "bin");
        f.session.open("Plant");
        Messages messages;
        f.main->button("Btn_CreateBin")->click();
        ASSERT_EQ(messages.shown.size(), 1u) << code;
        EXPECT_TRUE(messages.shown[0].text.contains("nothing to send")) << code;
        EXPECT_FALSE(f.w->isVisible());
    }
}

TEST(UpdateWindow, FollowsALanguageChange) {
    Fixture f;
    test::write_text(f.dir / "LANGUAGE" / "Italiano.lng", "STR60 = Verifica\nSTR57 = Aggiorna\n");
    f.session.settings.Lang_Name = "Italiano";
    f.main->Change_Language();
    EXPECT_EQ(f.w->Btn_Ping->text(), "Verifica");
    EXPECT_EQ(f.w->windowTitle(), "Aggiorna");
}

}  // namespace
}  // namespace vireon::gui

namespace vireon::gui {
namespace {

TEST(StartProgram, AnUpdaterLeftRunningBlocksTheNextUntilItEnds) {
    TempDir dir;
    const auto slow = dir / "slow";
    test::write_text(slow, "#!/bin/sh\nsleep 1\n");
    ::chmod(slow.c_str(), 0755);
    Messages messages;
    // The wait ends before the program does; it keeps running.
    EXPECT_TRUE(Start_Program(nullptr, QString::fromStdString(slow.string()), {}, false, 50ms));
    EXPECT_FALSE(Start_Program(nullptr, QString::fromStdString(slow.string()), {}, false));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains("is still running"))
        << messages.shown[0].text.toStdString();
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
        started = Start_Program(nullptr, QStringLiteral("/bin/true"), {}, false);
    }
    EXPECT_TRUE(started);
}

}  // namespace
}  // namespace vireon::gui
