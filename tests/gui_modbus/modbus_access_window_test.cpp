// The two Modbus master windows driven through their grids and buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "core/session.h"
#include "gui/main_window.h"
#include "gui/modbus_access.h"
#include "gui_tables/table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::ModbusAccessWindow;
using test::cell_text;
using test::MessageRecorder;
using test::pick;
using test::read_text;
using test::TempDir;
using test::type_into;
using test::write_text;

class ModbusWindow : public ::testing::Test {
  protected:
    void open(int code) {
        session.info = &variant(code);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
        if (code == 3) {
            window = std::make_unique<gui::TFModbus_TCP_Master_Set_Access>(session);
        } else {
            window = std::make_unique<gui::TFSetAccess>(session);
        }
    }
    const TableSchema& schema(int page) const {
        return page == 0 ? window->table().read_schema : window->table().write_schema;
    }
    int col(int page, const char* attribute) const { return schema(page).column_of(attribute); }
    // Fills row `row` of the page in front through its editors.
    void fill(int page, int row, const std::vector<std::pair<const char*, QString>>& cells) {
        window->set_current_page(page);
        for (const auto& [attribute, text] : cells) {
            const int c = col(page, attribute);
            const bool list = schema(page).column(c).kind == CellKind::FixedList;
            const bool done = list ? pick(window->view(page), row, c, text)
                                   : type_into(window->view(page), row, c, text);
            ASSERT_TRUE(done) << attribute;
        }
    }

    TempDir dir;
    Session session;
    MessageRecorder messages;
    std::unique_ptr<ModbusAccessWindow> window;
};

TEST_F(ModbusWindow, RtuWindowEditsChecksAndSaves) {
    open(1);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Set Modbus Access");
    EXPECT_EQ(window->current_page(), 0);
    EXPECT_EQ(window->view(0)->model()->rowCount(), 512);
    EXPECT_EQ(cell_text(window->view(1), 512, 1), "Y");

    fill(0, 1,
         {{"Slave_ID", "1"},
          {"Type", "Holding Register"},
          {"Address", "0"},
          {"NPoint", "125"},
          {"PollTime", "1000"},
          {"MaxError", "0"},
          {"Position", "1190"}});
    fill(1, 1,
         {{"Slave_ID", "2"},
          {"Type", "Coil Status"},
          {"Address", "7"},
          {"NPoint", "1"},
          {"PollTime", "0"},
          {"MaxError", "3"},
          {"Position", "5"},
          {"Bit", "7"}});
    window->Btn_OK->click();
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Error row 1!! [Modbus Read] Too many bytes to save "
                                       "starting from the Position indicate"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(session.conf.files.FileName_ModbusM_SetAccess));

    fill(0, 1, {{"Position", "1189"}});
    window->Btn_OK->click();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    const std::string saved = read_text(session.conf.files.FileName_ModbusM_SetAccess);
    EXPECT_NE(saved.find("<row Enable=\"Y\" Slave_ID=\"2\" Type=\"Coil Status\" Address=\"7\" "
                         "NPoint=\"1\" UseFC1516=\"\" PollTime=\"0\" OnChange=\"\" OnCMD=\"\" "
                         "MaxError=\"3\" Position=\"5\" Bit=\"7\" Swap=\"\" Mnemonic=\"\" />"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<!--SW_VERSION = 1.305-->"), std::string::npos);

    // Shown again, the window starts from the file.
    window->show();
    EXPECT_EQ(cell_text(window->view(0), 1, col(0, "Position")), "1189");
    EXPECT_EQ(cell_text(window->view(1), 1, col(1, "Bit")), "7");
}

TEST_F(ModbusWindow, TcpWindowTextsCopyPasteAndSave) {
    open(3);
    write_text(session.conf.files.FileName_ModbusTCPM_SetAccess,
               "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>"
               "<row IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Input Register\" "
               "Address=\"0\" NPoint=\"2\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"\" "
               "Mnemonic=\"\"/></Modbus_Read><Modbus_Write/>"
               "</PROFINET_Master_to_Modbus_TCP_Master>");
    window->show();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(window->windowTitle(), "Set Modbus TCP Master Access");
    EXPECT_EQ(window->view(0)->model()->headerData(2, Qt::Horizontal).toString(),
              "Slave IP Address");
    EXPECT_EQ(cell_text(window->view(0), 1, col(0, "Enable")), "Y");

    // A row copied in the read tab cannot be pasted into the write tab.
    window->set_current_page(0);
    window->set_current_row(1);
    window->Btn_CopyRowClick();
    window->set_current_page(1);
    window->Btn_PasteRowClick();
    EXPECT_EQ(messages.last(), "Error!!! Copy a valid row before Paste it");
    window->set_current_page(0);
    window->set_current_row(2);
    window->Btn_PasteRowClick();
    EXPECT_EQ(cell_text(window->view(0), 2, col(0, "IP_Address")), "10.0.0.1");

    fill(0, 2, {{"Port", "65536"}});
    messages.shown.clear();
    window->Btn_OK->click();
    EXPECT_EQ(
        messages.texts(),
        std::vector<std::string>{"Error row 2!! [Modbus Read] Port must be between 0 and 65535"});
    fill(0, 2, {{"Port", "65535"}});
    window->Btn_OK->click();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    const std::string saved = read_text(session.conf.files.FileName_ModbusTCPM_SetAccess);
    EXPECT_NE(saved.find("Port=\"65535\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<!--SW_VERSION = 1.104-->"), std::string::npos);
}

TEST_F(ModbusWindow, DeleteRowAsksWithTheWindowsText) {
    open(3);
    window->show();
    messages.answers = {false};
    window->set_current_row(4);
    window->Btn_DelRowClick();
    EXPECT_EQ(messages.last(), "Are you sure to delete the Row number 4");
}

TEST(ModbusSetAccessStep, OpensTheWindowOfTheProductsLink) {
    for (int code : {1, 1001, 3, 1003}) {
        TempDir dir;
        Session session = Session::start(dir.path(), code);
        gui::TFVireoneFirmWare main(session);
        std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
        session.open("Plant");
        QString shown;
        QTimer::singleShot(0, [&] {
            if (auto* w = qobject_cast<ModbusAccessWindow*>(QApplication::activeModalWidget())) {
                shown = w->objectName();
                w->Btn_CancelClick();
            }
        });
        main.button("Btn_ModM_SetAccess")->click();
        EXPECT_EQ(shown.toStdString(), modbus_link(code) == ModbusLink::Tcp
                                           ? "TFModbus_TCP_Master_Set_Access"
                                           : "TFSetAccess")
            << code;
    }
}

}  // namespace
}  // namespace vireon
