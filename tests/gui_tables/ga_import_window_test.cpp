// "Import Group Addresses" in the KNX access window: the file dialog, the
// checkable tree, and the rows appended to the table (saved only on OK).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include "core/session.h"
#include "gui/ga_import_dialog.h"
#include "gui/knx_access.h"
#include "table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::TFImportGroupAddresses;
using gui::TFKNXAccess;
using test::cell_text;
using test::MessageRecorder;
using test::read_text;
using test::TempDir;
using test::write_text;

const std::string kExport = R"(<GroupAddress-Export xmlns="http://knx.org/xml/ga-export/01">
  <GroupRange Name="Lighting" RangeStart="2048" RangeEnd="4095">
    <GroupRange Name="Hall" RangeStart="2048" RangeEnd="2303">
      <GroupAddress Name="Hall light" Address="1/0/1" DPTs="DPST-1-1" />
      <GroupAddress Name="Hall level" Address="1/0/2" DPTs="DPST-5-1" />
    </GroupRange>
  </GroupRange>
  <GroupRange Name="Heating" RangeStart="4096" RangeEnd="6143">
    <GroupRange Name="Rooms" RangeStart="4096" RangeEnd="4351">
      <GroupAddress Name="Room temperature" Address="2/0/1" DPTs="DPST-9-1" />
      <GroupAddress Name="Room mode" Address="2/0/2" />
    </GroupRange>
  </GroupRange>
</GroupAddress-Export>)";

const std::string kExisting =
    "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
    "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"5/0/1\" APCI=\"Read\" "
    "Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" "
    "On_Command=\"N\" On_Change=\"N\" On_Timer=\"N\" Poll_Time=\"\" Position=\"4\" "
    "Bit_Mode=\"No\" Length=\"2\" TimeOut=\"0\" Mnemonic=\"kept\"/>"
    "</KNX_in_Write></BACnet_to_KNX>";

class ImportWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        session.info = &variant(13);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
        write_text(file(), kExisting);
        write_text(dir / "ga.xml", kExport);
        gui::set_open_dialog_handler([this](const QString&, const QString& filter) {
            filters.push_back(filter);
            return QString::fromStdString((dir / "ga.xml").string());
        });
        window = std::make_unique<TFKNXAccess>(session);
        window->show();
    }
    void TearDown() override {
        gui::set_open_dialog_handler({});
        gui::set_import_dialog_handler({});
    }
    std::filesystem::path file() const { return session.conf.files.FileName_KNX_SetAccess; }
    gui::TableView* grid() { return window->ACG_KNX_in_Write(); }

    TempDir dir;
    Session session;
    MessageRecorder messages;
    std::unique_ptr<TFKNXAccess> window;
    std::vector<QString> filters;
};

TEST_F(ImportWindow, TickedAddressesBecomeRowsSavedOnOk) {
    EXPECT_EQ(window->Btn_Import->text(), "Import Group Addresses");
    QStringList tree;
    gui::set_import_dialog_handler([&](TFImportGroupAddresses& d) {
        EXPECT_EQ(d.windowTitle(), "Import Group Addresses");
        // Main and middle groups above their addresses.
        QTreeWidgetItem* lighting = d.TV_Addresses->topLevelItem(0);
        tree << lighting->text(0) << lighting->child(0)->text(0)
             << lighting->child(0)->child(1)->text(0) << lighting->child(0)->child(1)->text(1);
        EXPECT_TRUE(d.set_checked("2/0/2", false));
        d.E_StartPosition->setValue(3);
        d.CB_Direction->setCurrentText("Read");
        EXPECT_EQ(d.chosen().size(), 3u);
        // The row each address makes is shown before anything happens.
        EXPECT_EQ(lighting->child(0)->child(1)->text(3), "3: Position 6, Bit Mode No, Length 1");
        return true;
    });
    window->Btn_ImportClick();
    EXPECT_EQ(tree, (QStringList{"Lighting", "Hall", "Hall level", "1/0/2"}));
    EXPECT_EQ(filters, std::vector<QString>{"Group address export (*.xml *.csv)"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Group addresses imported: 3");

    // Appended after row 1, around its bytes 4 and 5, not yet saved.
    EXPECT_EQ(cell_text(grid(), 1, knx::Mnemonic), "kept");
    EXPECT_EQ(cell_text(grid(), 2, knx::Dest), "1/0/1");
    EXPECT_EQ(cell_text(grid(), 2, knx::Position), "3");
    EXPECT_EQ(cell_text(grid(), 2, knx::APCI), "Read");
    EXPECT_EQ(cell_text(grid(), 4, knx::Dest), "2/0/1");
    EXPECT_EQ(cell_text(grid(), 4, knx::Position), "7");
    EXPECT_EQ(cell_text(grid(), 4, knx::N), "4");
    EXPECT_EQ(read_text(file()), kExisting);

    window->Btn_OK->click();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    const std::string saved = read_text(file());
    EXPECT_NE(saved.find("Destination_Address=\"2/0/1\" APCI=\"Read\""), std::string::npos);
    EXPECT_NE(saved.find("Mnemonic=\"Room temperature\""), std::string::npos);
}

TEST_F(ImportWindow, UntypedAddressIsListedAndStopsTheSaveUntilCompleted) {
    gui::set_import_dialog_handler([&](TFImportGroupAddresses& d) {
        d.set_all_checked(false);
        EXPECT_FALSE(d.Btn_OK->isEnabled());
        d.set_checked("2/0/2", true);
        EXPECT_NE(d.M_Notes->toPlainText().toStdString().find(
                      "2/0/2 \"Room mode\": datapoint type unknown or missing"),
                  std::string::npos);
        return true;
    });
    window->Btn_ImportClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_NE(messages.shown[0].text.toStdString().find("complete Position, Bit Mode and Length "
                                                        "in row 2"),
              std::string::npos);
    window->Btn_OK->click();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text.toStdString(),
              "Error row 2!! Position is required: the cell is empty");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(read_text(file()), kExisting);
}

TEST_F(ImportWindow, CancelledDialogOrWindowChangesNothing) {
    gui::set_import_dialog_handler([](TFImportGroupAddresses&) { return false; });
    window->Btn_ImportClick();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "");

    gui::set_import_dialog_handler([](TFImportGroupAddresses&) { return true; });
    window->Btn_ImportClick();
    EXPECT_EQ(cell_text(grid(), 2, knx::Dest), "1/0/1");
    window->Btn_Cancel->click();
    EXPECT_EQ(read_text(file()), kExisting);
    EXPECT_EQ(messages.shown.back().text.toStdString(), "Discard the changes?");

    // A file that is no export is said and changes nothing.
    write_text(dir / "ga.xml", "<Project/>");
    window->show();
    window->Btn_ImportClick();
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_NE(messages.shown[2].text.toStdString().find("Error reading the group address file: "),
              std::string::npos);
    EXPECT_EQ(cell_text(grid(), 2, knx::Source), "");
}

// The project tool's CSV with its range lines: the tree shows the named
// main and middle groups. "After the last row" places the values behind the
// last row's value and leaves the start position aside.
TEST_F(ImportWindow, CsvRangesNameTheTreeAndAfterTheLastRowIsAChoice) {
    write_text(dir / "ga.xml",
               "\"Group name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\","
               "\"DatapointType\",\"Security\"\n"
               "\"Lighting\",\"1/-/-\",\"\",\"\",\"\",\"\",\"Auto\"\n"
               "\"Hall\",\"1/0/-\",\"\",\"\",\"\",\"\",\"Auto\"\n"
               "\"Hall light\",\"1/0/1\",\"\",\"\",\"\",\"DPST-5-1\",\"Auto\"\n");
    QStringList tree;
    QStringList rows;
    gui::set_import_dialog_handler([&](TFImportGroupAddresses& d) {
        EXPECT_TRUE(d.M_Notes->toPlainText().isEmpty()) << d.M_Notes->toPlainText().toStdString();
        QTreeWidgetItem* top = d.TV_Addresses->topLevelItem(0);
        tree << top->text(0) << top->child(0)->text(0) << top->child(0)->child(0)->text(0);
        QTreeWidgetItem* item = top->child(0)->child(0);
        // Start position 0 is byte 0, free before the row at bytes 4 and 5.
        EXPECT_EQ(d.E_StartPosition->value(), 0);
        rows << item->text(3);
        EXPECT_EQ(d.CB_AfterLastRow->text(), "After the last row");
        // A left click on the box, as the mouse delivers it.
        const QPointF at(4, d.CB_AfterLastRow->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, d.CB_AfterLastRow->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.CB_AfterLastRow, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, d.CB_AfterLastRow->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(d.CB_AfterLastRow, &release);
        EXPECT_TRUE(d.CB_AfterLastRow->isChecked());
        EXPECT_FALSE(d.E_StartPosition->isEnabled());
        rows << item->text(3);
        return true;
    });
    window->Btn_ImportClick();
    EXPECT_EQ(tree, (QStringList{"Lighting", "Hall", "Hall light"}));
    EXPECT_EQ(rows, (QStringList{"2: Position 0, Bit Mode No, Length 1",
                                 "2: Position 6, Bit Mode No, Length 1"}));
    EXPECT_EQ(cell_text(grid(), 2, knx::Position), "6");
}

}  // namespace
}  // namespace vireon
