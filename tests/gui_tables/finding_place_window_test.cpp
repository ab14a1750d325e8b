// OK with a fault in the grids: the row (and the cell, where the finding
// names the column) is in front, selected and in view when the message
// shows, in every kind of table window.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <functional>

#include "../can/can_fixture.h"
#include "core/session.h"
#include "gui/can_frames.h"
#include "gui/canopen_access.h"
#include "gui/knx_access.h"
#include "gui/modbus_access.h"
#include "table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace test;

std::string knx_rows(int rows, int bad_row) {
    std::string out = "<BACnet_to_KNX><KNX_in_Read /><KNX_in_Write>";
    for (int r = 1; r <= rows; ++r) {
        const std::string source = r == bad_row ? "1.1" : "1.1." + std::to_string(r);
        out += "<row Enable=\"Y\" Source_Address=\"" + source +
               "\" Destination_Address=\"1/2/3\" APCI=\"Write\" Priority=\"Low\" Format=\"None\" "
               "MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" "
               "On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"\" Position=\"" +
               std::to_string(r) +
               "\" Bit_Mode=\"No\" Length=\"1\" TimeOut=\"0\" Mnemonic=\"m\" />";
    }
    return out + "</KNX_in_Write></BACnet_to_KNX><!--SW_VERSION = 1.004-->";
}

std::string modbus_tcp_rows(int rows, int bad_row) {
    std::string out = "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>";
    for (int r = 1; r <= rows; ++r) {
        out += "<row IP_Address=\"10.0.0.1\" Port=\"" +
               std::string(r == bad_row ? "65536" : "502") +
               "\" Slave_ID=\"1\" Type=\"Input Register\" Address=\"0\" NPoint=\"1\" "
               "PollTime=\"1\" MaxError=\"0\" Position=\"" +
               std::to_string(2 * r) + "\" Bit=\"\" Mnemonic=\"\"/>";
    }
    return out + "</Modbus_Read><Modbus_Write/></PROFINET_Master_to_Modbus_TCP_Master>";
}

std::string can_send_rows(int rows, int bad_row) {
    std::string body;
    for (int r = 1; r <= rows; ++r) {
        Changes c{{"COBID", std::to_string(300 + r)}, {"Byte1", std::to_string(r)}};
        if (r == bad_row) c.insert({{"OnTimer", "Y"}, {"Time", "abc"}});
        body += xml_row(can_send_row(), c);
    }
    return can_file("Transmit_Frames", body);
}

struct Case {
    const char* name;
    int variant;
    std::function<std::filesystem::path(const OpenConfiguration&)> file;
    std::function<std::string()> text;
    std::function<std::unique_ptr<gui::TableWindow>(Session&)> make;
    int front_page;  // the page in front when OK is clicked
    int page;        // where the finding points
    int row;
    const char* column;  // attribute of the named column; nullptr: the whole row
};

const Case kCases[] = {
    {"KNX access, source address", 13,
     [](const OpenConfiguration& c) { return c.files.FileName_KNX_SetAccess; },
     [] { return knx_rows(45, 41); },
     [](Session& s) { return std::make_unique<gui::TFKNXAccess>(s); }, 0, 0, 41, nullptr},
    {"Modbus TCP read grid while the write grid is in front", 3,
     [](const OpenConfiguration& c) { return c.files.FileName_ModbusTCPM_SetAccess; },
     [] { return modbus_tcp_rows(40, 37); },
     [](Session& s) { return std::make_unique<gui::TFModbus_TCP_Master_Set_Access>(s); }, 1, 0, 37,
     nullptr},
    {"CAN transmit frames, time", 5,
     [](const OpenConfiguration& c) { return c.files.FileName_CAN_Send_Frames; },
     [] { return can_send_rows(50, 44); },
     [](Session& s) { return std::make_unique<gui::TFTransmitCAN>(s); }, 0, 0, 44, nullptr},
    {"CANopen PDO, empty Dimension of the second grid", 6,
     [](const OpenConfiguration& c) { return c.files.FileName_PDO_CANopen; },
     [] {
         return canopen_file("PDO_CANopen", "Receive_PDO", xml_row(pdo_row(false)), "Transmit_PDO",
                             xml_row(pdo_row(true)) +
                                 xml_row(pdo_row(true), {{"COB-ID", "0x182"}, {"Dimension", ""}}));
     },
     [](Session& s) { return std::make_unique<gui::TFSet_PDO_Access>(s); }, 0, 1, 2, "Dimension"},
};

void click(QWidget* w) {
    const QPointF at = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// What the user sees of the grid the moment the message box is up.
struct Seen {
    int page = -1;
    QModelIndex current;
    QModelIndexList selected;
    bool row_in_view = false;
    bool cell_clear_of_n = false;
};

TEST(FindingPlace, OkSelectsAndShowsTheRowOfTheFault) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Session session;
        session.info = &variant(c.variant);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
        write_text(c.file(session.conf), c.text());
        MessageRecorder messages;
        const std::unique_ptr<gui::TableWindow> window = c.make(session);
        window->resize(900, 500);
        window->show();
        ASSERT_TRUE(messages.shown.empty()) << messages.last();
        window->set_current_page(c.front_page);
        gui::TableView* view = window->view(c.page);
        const QModelIndex bad = cell_index(view, c.row, 1);

        Seen seen;
        gui::set_message_handler([&](const gui::ShownMessage& m) {
            messages.shown.push_back(m);
            seen.page = window->current_page();
            seen.current = view->currentIndex();
            seen.selected = view->selectionModel()->selectedIndexes();
            const QRect cell = view->visualRect(seen.current);
            seen.row_in_view = view->viewport()->rect().contains(cell.center());
            seen.cell_clear_of_n = cell.left() >= view->frozen_view()->width();
            return true;
        });
        click(window->Btn_OK);

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.last().find("row " + std::to_string(c.row)), std::string::npos)
            << messages.last();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(seen.page, c.page);
        EXPECT_EQ(seen.current.row(), bad.row());
        EXPECT_TRUE(seen.row_in_view);
        EXPECT_TRUE(seen.cell_clear_of_n);
        if (c.column) {
            const int col = view->table_model()->schema()->column_of(c.column);
            EXPECT_EQ(seen.current.column(), col);
            ASSERT_EQ(seen.selected.size(), 1);
            EXPECT_EQ(seen.selected.front(), view->model()->index(bad.row(), col));
        } else {
            // The whole row, every cell of it and nothing else.
            EXPECT_EQ(seen.selected.size(), view->model()->columnCount());
            for (const QModelIndex& i : seen.selected) EXPECT_EQ(i.row(), bad.row());
        }
    }
}

}  // namespace
}  // namespace vireon
