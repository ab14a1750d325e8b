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
    const std::string bank = pattern(26624, 3);
    const std::string firmware = pattern(50000, 4);
    test::write_text(dir / "PROJECTS" / "Plant" / "bin" / "bank.bin", bank);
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
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(session.settings.Last_IP, address);

    // It may have ended already while the configurator waited for the updater.
    if (gateway.state() != QProcess::NotRunning) {
        ASSERT_TRUE(gateway.waitForFinished(30000));
    }
    EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gateway.exitCode(), 0);
    const std::string memory = test::read_text(dir / "memory.bin");
    ASSERT_EQ(memory.size(), 0x100000u);
    EXPECT_TRUE(memory.substr(0x62000, bank.size()) == bank);
    EXPECT_TRUE(memory.substr(0x8000, firmware.size()) == firmware);
}

}  // namespace
}  // namespace vireon::gui
