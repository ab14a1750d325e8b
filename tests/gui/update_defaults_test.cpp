// "Update Device" on a configuration whose communication parameters were
// never saved: the user is asked, and the device gets what "Set
// Communication" shows, byte for byte the same as after OK in that window.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "core/session.h"
#include "gui/main_window.h"
#include "gui/par_gen.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

using test::read_text;
using test::TempDir;

TEST(UpdateDeviceDefaults, MissingParametersAreAskedAboutAndCompileAsTheWindowShowsThem) {
    TempDir dir;
    Session s = Session::start(dir.path(), 10);
    std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
    s.open("Plant");
    test::write_text(s.conf.files.FileName_M_Bus,
                     "<M_Bus><Nodo ID_Primary=\"5\" Cut_After=\"3\">"
                     "<Variabile Enable=\"1\" Type=\"0\" Fun_Field=\"0\" Dim=\"2\"/></Nodo>"
                     "<Nodo MBus_Type=\"0\" wMBus_Add=\"1432778632\">"
                     "<Variabile Enable=\"1\" Type=\"0\" Fun_Field=\"0\" Dim=\"2\"/></Nodo>"
                     "</M_Bus>");
    TFVireoneFirmWare w(s);
    int update_windows = 0;
    w.set_action("Btn_CreateBin", [&] { ++update_windows; });
    test::MessageRecorder messages;
    const auto bank1 = s.conf.files.bin_dir / "bank1.bin";
    const auto bank2 = s.conf.files.bin_dir / "bank2.bin";

    // No: nothing is written, the update window stays closed.
    messages.answers = {false};
    w.button("Btn_CreateBin")->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].yes_no);
    EXPECT_EQ(messages.last(),
              "The communication parameters of this configuration have never been saved "
              "(ParGen.xml is missing): the device will receive the defaults that \"Set "
              "Communication\" shows. Do you want to continue?");
    EXPECT_FALSE(std::filesystem::exists(bank2));
    EXPECT_EQ(update_windows, 0);

    // Yes: both meters are compiled with the defaults.
    w.button("Btn_CreateBin")->click();
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(update_windows, 1);
    const std::string without_window1 = read_text(bank1);
    const std::string without_window2 = read_text(bank2);
    ASSERT_EQ(without_window2.size(), 13u + 2 * 23 + 2 * 25 + 27);
    EXPECT_EQ(without_window2.substr(13, 5), std::string("\0\0\0\0\x05", 5));
    EXPECT_EQ(without_window2.substr(36, 5), std::string("\0\x55\x66\x77\x88", 5));

    // OK in "Set Communication" without a change saves what it showed; the
    // update then asks nothing and sends the same bytes.
    TFParGen* par_gen = w.findChild<TFParGen*>();
    ASSERT_NE(par_gen, nullptr);
    QTimer::singleShot(0, [&] { par_gen->Btn_OK->click(); });
    w.button("Btn_Prm_Gen")->click();
    ASSERT_TRUE(std::filesystem::exists(s.conf.files.FileName_ParGen));
    std::filesystem::remove(bank1);
    std::filesystem::remove(bank2);
    w.button("Btn_CreateBin")->click();
    EXPECT_EQ(messages.shown.size(), 2u) << messages.last();
    EXPECT_EQ(update_windows, 2);
    EXPECT_TRUE(read_text(bank1) == without_window1);
    EXPECT_TRUE(read_text(bank2) == without_window2);
}

// The same for a product without meters (EtherNet/IP, 13): the block the
// device gets without ParGen.xml is the one OK in "Set Communication" saves.
TEST(UpdateDeviceDefaults, AProductWithoutMetersGetsTheWindowsDefaultsToo) {
    TempDir dir;
    Session s = Session::start(dir.path(), 13);
    std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
    s.open("Plant");
    TFVireoneFirmWare w(s);
    int update_windows = 0;
    w.set_action("Btn_CreateBin", [&] { ++update_windows; });
    test::MessageRecorder messages;
    const auto bank = s.conf.files.bin_dir / "bank.bin";

    w.button("Btn_CreateBin")->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last(),
              "The communication parameters of this configuration have never been saved "
              "(ParGen.xml is missing): the device will receive the defaults that \"Set "
              "Communication\" shows. Do you want to continue?");
    EXPECT_EQ(update_windows, 1);
    const std::string without_window = read_text(bank);
    ASSERT_EQ(without_window.size(), 24576u + 2048u);
    // 192.168.0.11 and KNX address 1.1.200, as the window shows them.
    EXPECT_EQ(without_window.substr(24576 + 40, 4), std::string("\xC0\xA8\x00\x0B", 4));
    EXPECT_EQ(without_window.substr(24576 + 462, 2), "\xC8\x11");

    TFParGen* par_gen = w.findChild<TFParGen*>();
    ASSERT_NE(par_gen, nullptr);
    QTimer::singleShot(0, [&] { par_gen->Btn_OK->click(); });
    w.button("Btn_Prm_Gen")->click();
    ASSERT_TRUE(std::filesystem::exists(s.conf.files.FileName_ParGen));
    std::filesystem::remove(bank);
    w.button("Btn_CreateBin")->click();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.last();
    EXPECT_EQ(update_windows, 2);
    EXPECT_TRUE(read_text(bank) == without_window);
}

}  // namespace
}  // namespace vireon::gui
