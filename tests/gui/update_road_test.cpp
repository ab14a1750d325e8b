// From "Update Device" to the device memory: the window, the real updater
// program beside the configurator and the simulated gateway on loopback.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>

#include "core/session.h"
#include "gui/boot_tcp.h"
#include "gui/main_window.h"
#include "gui/ui_common.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

using test::TempDir;

std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) ^ (i >> 7));
    return s;
}

TEST(UpdateRoadFromTheWindow, ImagesReachTheSimulatedGateway) {
    const std::filesystem::path bin = VIREON_BIN_DIR;
    const char* address = "127.0.61.7";
    TempDir dir;
    Session session = Session::start(dir.path(), 13);
    std::filesystem::create_directories(dir / "PROJECTS" / "Plant" / "bin");
    session.open("Plant");
    // "Update Device" compiles these into bank.bin before the window opens.
    test::write_text(dir / "PROJECTS" / "Plant" / "ParGen.xml",
                     "<Par_Gen><KNX_ID_DEV>1.1.7</KNX_ID_DEV>"
                     "<EtherNetIP_IP4>61</EtherNetIP_IP4></Par_Gen>");
    test::write_text(dir / "PROJECTS" / "Plant" / "KNX_SetAccess.xml",
                     "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
                     "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/2/3\" "
                     "APCI=\"Write\" Priority=\"Normal\" Position=\"4\" Bit_Mode=\"NO\" "
                     "Length=\"2\" Extended=\"N\" ReTest=\"N\" On_Change=\"N\" Poll_Time=\"\" "
                     "Mnemonic=\"\"/></KNX_in_Write></BACnet_to_KNX>");
    const std::string firmware = pattern(50000, 4);
    test::write_text(dir / "MASTER" / "Gwx113.sim", firmware);
    std::filesystem::copy_file(bin / "Ethernet_Update", dir / "Ethernet_Update");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QProcess gateway;
    gateway.start(
        QString::fromStdString((bin / "gateway-sim").string()),
        {"--address", address, "--dump", QString::fromStdString((dir / "memory.bin").string()),
         "--exit-after-update", "--lifetime", "90"});
    ASSERT_TRUE(gateway.waitForStarted(10000));
    QByteArray said;
    for (int i = 0; i < 100 && !said.contains("ready"); ++i) {
        gateway.waitForReadyRead(100);
        said += gateway.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("ready")) << gateway.readAllStandardError().toStdString();

    TFVireoneFirmWare main(session);
    TFBootTCP* w = main.findChild<TFBootTCP*>();
    std::vector<ShownMessage> shown;
    set_message_handler([&](const ShownMessage& m) {
        shown.push_back(m);
        return true;
    });
    QString echo;
    QTimer::singleShot(0, [&] {
        w->E_IP1->setText("127");
        w->E_IP2->setText("0");
        w->E_IP3->setText("61");
        w->E_IP4->setText("7");
        w->Btn_Ping->click();
        echo = w->LPing->text() + " " + w->LPing->toolTip();
        w->Btn_Next->click();
        if (w->Btn_Update->isVisible()) w->Btn_Update->click();
        w->close();
    });
    main.button("Btn_CreateBin")->click();
    set_message_handler({});
    if (echo.contains("not permitted")) GTEST_SKIP() << echo.toStdString();
    EXPECT_TRUE(echo.startsWith("Device Found!")) << echo.toStdString();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageKind::Information);
    EXPECT_TRUE(shown[0].text.startsWith("The update of the device succeeded."))
        << shown[0].text.toStdString();
    EXPECT_EQ(session.settings.Last_IP, address);

    // It may have ended already while the configurator waited for the updater.
    if (gateway.state() != QProcess::NotRunning) {
        ASSERT_TRUE(gateway.waitForFinished(30000));
    }
    EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gateway.exitCode(), 0);
    const std::string bank = test::read_text(dir / "PROJECTS" / "Plant" / "bin" / "bank.bin");
    ASSERT_EQ(bank.size(), 26624u);
    EXPECT_EQ(static_cast<unsigned char>(bank[16]), 0x03) << "the KNX row was compiled";
    const std::string memory = test::read_text(dir / "memory.bin");
    ASSERT_EQ(memory.size(), 0x100000u);
    EXPECT_TRUE(memory.substr(0x62000, bank.size()) == bank);
    EXPECT_TRUE(memory.substr(0x8000, firmware.size()) == firmware);
}

// A device that never answers the updater: the configurator says that the
// update failed, with the updater's reason and what to try.
TEST(UpdateRoadFromTheWindow, ASilentDeviceEndsInAReportedFailure) {
    const std::filesystem::path bin = VIREON_BIN_DIR;
    TempDir dir;
    Session session = Session::start(dir.path(), 13);
    std::filesystem::create_directories(dir / "PROJECTS" / "Plant" / "bin");
    session.open("Plant");
    test::write_text(dir / "PROJECTS" / "Plant" / "ParGen.xml", "<Par_Gen/>");
    std::filesystem::copy_file(bin / "Ethernet_Update", dir / "Ethernet_Update");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    TFVireoneFirmWare main(session);
    TFBootTCP* w = main.findChild<TFBootTCP*>();
    w->set_echo([](const std::string&) { return EchoResult{EchoReply::Replied, {}}; });
    std::vector<ShownMessage> shown;
    set_message_handler([&](const ShownMessage& m) {
        shown.push_back(m);
        return true;
    });
    QTimer::singleShot(0, [&] {
        w->E_IP1->setText("127");
        w->E_IP2->setText("0");
        w->E_IP3->setText("61");
        w->E_IP4->setText("9");  // nobody there
        w->Btn_Ping->click();
        w->Btn_Next->click();
        w->CB_Firmware->setChecked(false);
        if (w->Btn_Update->isVisible()) w->Btn_Update->click();
        w->close();
    });
    main.button("Btn_CreateBin")->click();
    set_message_handler({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
    const std::string text = shown[0].text.toStdString();
    EXPECT_NE(text.find("The update of the device failed."), std::string::npos) << text;
    EXPECT_NE(text.find("127.0.61.9"), std::string::npos) << "the updater's reason: " << text;
    EXPECT_NE(text.find("What to try"), std::string::npos) << text;
}

}  // namespace
}  // namespace vireon::gui
