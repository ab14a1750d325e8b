// The frame windows of variants 9 and 25 inside the main window: which
// window each step opens, what it shows, its hints and languages, and OK
// with a passing and a failing check.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>

#include "core/session.h"
#include "gui/frame_tables.h"
#include "gui/main_window.h"
#include "gui_tables/table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::FrameTableWindow;
using test::cell_text;
using test::MessageRecorder;
using test::read_text;
using test::TempDir;
using test::type_into;
using test::write_text;

struct Installation {
    explicit Installation(int code) : session(Session::start(dir.path(), code)) {
        EXPECT_FALSE(create_configuration(session.folders.Projects_Dir, "Conf"));
        session.create("Conf");
        main = std::make_unique<gui::TFVireoneFirmWare>(session);
    }
    FrameTableWindow* window(const char* name) const {
        return main->findChild<FrameTableWindow*>(QString::fromLatin1(name));
    }
    // Clicks the step button and runs `inside` while its window is shown.
    void open(const char* button, FrameTableWindow* w,
              const std::function<void(FrameTableWindow&)>& inside) {
        bool shown = false;
        QTimer::singleShot(0, w, [&] {
            shown = w->isVisible();
            inside(*w);
            if (w->isVisible()) w->Btn_Cancel->click();
        });
        main->button(button)->click();
        EXPECT_TRUE(shown) << button;
    }

    TempDir dir;
    MessageRecorder messages;
    Session session;
    std::unique_ptr<gui::TFVireoneFirmWare> main;
};

TEST(FrameWindows, StepsOpenTheTablesOfTheProduct) {
    struct Case {
        int variant;
        const char* button;
        const char* window;
        const char* title;
        int width;
        bool copy_paste;
        const char* header;  // of column 1
    } cases[] = {
        {9, "Btn_J1939_Rec_Frame", "TFReceiveJ1939", "Receive J1939 Frames", 876, true,
         "Data Page"},
        {9, "Btn_J1939_Send_Frame", "TFTransmitJ1939", "Transmit J1939 Frames", 800, true,
         "Priority"},
        {25, "Btn_J1939_Rec_Frame", "TFReceiveNMEA", "Receive NMEA 2000 Frames", 810, true, "PGN"},
        {25, "Btn_J1939_Send_Frame", "TFTransmitNMEA", "Transmit NMEA 2000 Frames", 810, true,
         "Priority"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Installation inst(c.variant);
        FrameTableWindow* w = inst.window(c.window);
        ASSERT_TRUE(w);
        EXPECT_EQ(inst.main->findChildren<FrameTableWindow*>().size(), 2);
        inst.open(c.button, w, [&](FrameTableWindow& win) {
            EXPECT_EQ(win.windowTitle(), c.title);
            EXPECT_EQ(win.width(), c.width);
            EXPECT_EQ(win.Btn_CopyRow->isVisible(), c.copy_paste);
            EXPECT_EQ(win.Btn_PasteRow->isVisible(), c.copy_paste);
            EXPECT_EQ(win.Btn_CopyRow->text(), "Copy Row");
            EXPECT_EQ(win.Btn_PasteRow->text(), "Paste Row");
            EXPECT_EQ(win.view(0)->model()->rowCount(), 62);
            EXPECT_EQ(win.view(0)->model()->headerData(1, Qt::Horizontal).toString(), c.header);
        });
    }
}

TEST(FrameWindows, NmeaHintsAndLanguageChange) {
    Installation inst(25);
    FrameTableWindow* rx = inst.window("TFReceiveNMEA");
    FrameTableWindow* tx = inst.window("TFTransmitNMEA");
    EXPECT_EQ(rx->Btn_OK->toolTip(), "Confirm and save the NMEA 2000 Receive Frames List");
    EXPECT_EQ(tx->Btn_PasteRow->toolTip(), "Paste the Copied Fields in the Selected Row");
    EXPECT_EQ(rx->column_hint(1), "PGN of the Parameter Group (0..0x1FFFF)");
    EXPECT_EQ(tx->column_hint(10), "Free description of the Frame");
    EXPECT_EQ(rx->column_hint(0), "");
    // The header shows the hint of the column under the mouse.
    rx->show();
    QHeaderView* header = rx->view(0)->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(2) + 5, 5);
    QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "Source Address of the Parameter Group (0..239)");
    rx->hide();

    write_text(inst.dir / "LANGUAGE" / "Italiano.lng",
               "STR1600 = Ricezione\nSTR1608 = Conferma\nSTR1623 = Numero PGN\nSTR1700 = Invio\n");
    inst.session.settings.Lang_Name = "Italiano";
    inst.main->Change_Language();
    EXPECT_EQ(rx->windowTitle(), "Ricezione");
    EXPECT_EQ(rx->Btn_OK->toolTip(), "Conferma");
    EXPECT_EQ(rx->column_hint(1), "Numero PGN");
    EXPECT_EQ(tx->windowTitle(), "Invio");

    Installation j(9);
    EXPECT_EQ(j.window("TFReceiveJ1939")->Btn_OK->toolTip(), "");
    EXPECT_EQ(j.window("TFReceiveJ1939")->column_hint(1), "");
}

TEST(FrameWindows, OkSavesTheTypedRowsOrShowsTheFirstFault) {
    Installation inst(25);
    FrameTableWindow* w = inst.window("TFReceiveNMEA");
    const auto file = inst.session.conf.files.FileName_NMEA_Rec_Frames;
    inst.open("Btn_J1939_Rec_Frame", w, [&](FrameTableWindow& win) {
        gui::TableView* grid = win.view(0);
        ASSERT_TRUE(type_into(grid, 1, 1, "127250"));
        ASSERT_TRUE(type_into(grid, 1, 2, "240"));
        win.Btn_OK->click();
        EXPECT_EQ(inst.messages.last(), "Error row 1!! Source Address must be between 0 and 239");
        EXPECT_TRUE(win.isVisible());
        EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_TRUE(type_into(grid, 1, 2, "7"));
        win.Btn_OK->click();
        EXPECT_FALSE(win.isVisible());
    });
    EXPECT_EQ(read_text(file),
              "<Receive_NMEA_2000>\n"
              "  <row PGN=\"127250\" SA=\"7\" TP=\"\" FP=\"\" TP_Start=\"\" TP_NByte=\"\" "
              "Delete=\"\" Mnemonic=\"\" />\n"
              "</Receive_NMEA_2000>\n"
              "<!--SW_VERSION = 1.000-->\n");
}

TEST(FrameWindows, OlderSendFilesShowTheirTrigger) {
    Installation inst(9);
    write_text(inst.session.conf.files.FileName_J1939_Send_Frames,
               "<Receive_J1939><row Priority=\"6\" DP=\"0\" PGN=\"65262\" SA=\"33\" "
               "T_Type=\"On Timer\" SendTimer=\"100\"/></Receive_J1939>");
    inst.open("Btn_J1939_Send_Frame", inst.window("TFTransmitJ1939"), [&](FrameTableWindow& w) {
        const FrameTable& t = w.table();
        EXPECT_EQ(cell_text(w.view(0), 1, t.schema.column_of("On_Timer")), "Y");
        EXPECT_EQ(cell_text(w.view(0), 1, t.schema.column_of("On_Request")), "N");
        EXPECT_EQ(cell_text(w.view(0), 1, t.schema.column_of("On_Data_Change")), "N");
        EXPECT_EQ(cell_text(w.view(0), 1, t.schema.column_of("TP_NByte")), "8");
    });
    EXPECT_TRUE(inst.messages.shown.empty());
}

}  // namespace
}  // namespace vireon
