// The CAN and CANopen windows driven through their grids and buttons.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "../can/can_fixture.h"
#include "../gui_tables/table_driver.h"
#include "core/session.h"
#include "gui/can_frames.h"
#include "gui/canopen_access.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace test;

class CanWindows : public ::testing::Test {
  protected:
    void use_variant(int code) {
        session.info = &variant(code);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
    }
    TempDir dir;
    Session session;
    MessageRecorder messages;
};

TEST_F(CanWindows, SendWindowLoadsOldFileChecksAndSaves) {
    use_variant(5);
    const auto file = session.conf.files.FileName_CAN_Send_Frames;
    write_text(file, can_file("Transmit_Frames",
                              "<row Enable=\"Y\" COBID=\"0x10\" CAN_Type=\"2.0A (11 bits)\" "
                              "Dim=\"1\" Time=\"abc\" Byte1=\"3\" Mnemonic=\"old\"/>"));
    gui::TFTransmitCAN window(session);
    window.show();
    auto* grid = window.ACG_CAN_Transmit();
    EXPECT_EQ(grid->model()->rowCount(), 512);
    EXPECT_EQ(cell_text(grid, 1, can::SOnChange), "Y");
    EXPECT_EQ(cell_text(grid, 1, can::SOnTimer), "N");
    EXPECT_EQ(window.header_hints()->hint(can::STime).toStdString(), session.texts.get(1137));
    EXPECT_EQ(window.Btn_OK->toolTip().toStdString(), session.texts.get(1125));

    // Ticking OnTimer makes the Time "abc" a fault; nothing is written.
    const std::string before = read_text(file);
    window.table().grid.set(1, can::SOnTimer, "Y");
    window.Btn_OKClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last(), "Error row 1!! Time must be between 0 and 100000000 milliseconds");
    EXPECT_EQ(read_text(file), before);

    ASSERT_TRUE(type_into(grid, 1, can::STime, "500"));
    window.Btn_OKClick();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(read_text(file).find("OnChange=\"Y\" OnCMD=\"N\" OnTimer=\"Y\" Time=\"500\""),
              std::string::npos)
        << read_text(file);
}

TEST_F(CanWindows, PdoWindowHasTwoTabsAndCopyPaste) {
    use_variant(6);
    const auto file = session.conf.files.FileName_PDO_CANopen;
    write_text(
        file,
        canopen_file("PDO_CANopen", "Receive_PDO", xml_row(pdo_row(false)), "Transmit_PDO",
                     xml_row(pdo_row(true)) + xml_row(pdo_row(true), {{"Send_Time", kAbsent}})));
    gui::TFSet_PDO_Access window(session);
    window.show();
    EXPECT_EQ(window.page_count(), 2);
    EXPECT_EQ(window.current_page(), 0);
    EXPECT_TRUE(window.Btn_CopyRow->isVisible());
    EXPECT_TRUE(window.Btn_PasteRow->isVisible());
    EXPECT_TRUE(window.Btn_InsRow->isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.last().find("row 2 of Transmit_PDO has no \"Send_Time\""), std::string::npos)
        << messages.last();
    EXPECT_EQ(cell_text(window.view(1), 1, 1), "0x181");
    EXPECT_EQ(cell_text(window.view(1), 2, 1), "");

    window.set_current_page(1);
    ASSERT_TRUE(type_into(window.view(1), 2, 1, "0x182"));
    window.Btn_OKClick();
    ASSERT_EQ(messages.shown.size(), 2u);
    // The empty cell is said to be required, not out of range.
    EXPECT_EQ(messages.last(), "Error row 2!! Dimension is required: the cell is empty");
}

}  // namespace
}  // namespace vireon
