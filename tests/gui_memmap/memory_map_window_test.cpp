// The Memory Map window and the warnings question of "Update Device".
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include "compiler/memory_picture.h"
#include "core/png.h"
#include "core/session.h"
#include "editors/pargen.h"
#include "gui/devicenet.h"
#include "gui/main_window.h"
#include "gui/mbus_tree_model.h"
#include "gui/memory_map.h"
#include "gui/meter_bus.h"
#include "gui/table_window.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::MemoryGrid;
using gui::TFMemoryMap;
using gui::TFVireoneFirmWare;
using test::MessageRecorder;
using test::TempDir;
using test::write_text;

std::string knx_row(const std::string& apci, int position, int length, const char* dest,
                    const char* bit_mode = "No") {
    return "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"" + std::string(dest) +
           "\" APCI=\"" + apci +
           "\" Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" Extended=\"N\" "
           "ReTest=\"N\" On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"\" "
           "Position=\"" +
           std::to_string(position) + "\" Bit_Mode=\"" + bit_mode + "\" Length=\"" +
           std::to_string(length) + "\" TimeOut=\"0\" Mnemonic=\"m\"/>";
}

std::string knx_file(const std::string& rows) {
    return "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" + rows + "</KNX_in_Write></BACnet_to_KNX>";
}

// A real double-click on the middle of a byte's cell.
void double_click(QWidget* grid, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(at), QPointF(grid->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
}

struct Fixture {
    TempDir dir;
    Session session;
    explicit Fixture(int code) : session(Session::start(dir.path(), code)) {
        std::filesystem::create_directories(dir / "PROJECTS" / "Plant");
        session.open("Plant");
    }
    std::filesystem::path file(const char* name) const { return session.conf.Conf_Path / name; }
};

struct Opened {
    StepButton step;
    int page, row;
};

TEST(MemoryMapWindow, HoverListsRowsOverlapsAreMarkedDoubleClickOpensTheRow) {
    Fixture f(13);
    // Rows 1 and 2 read into byte 4; row 3 writes bytes 10..11.
    write_text(f.file("KNX_SetAccess.xml"),
               knx_file(knx_row("Read", 4, 1, "1/1/1") + knx_row("Read", 4, 2, "1/1/2") +
                        knx_row("Write", 10, 2, "1/1/3")));
    std::vector<Opened> opened;
    TFMemoryMap w(f.session, [&](StepButton s, int page, int row, int) {
        opened.push_back({s, page, row});
    });
    w.show();
    MemoryGrid* grid = w.grid();
    EXPECT_EQ(grid->width(), MemoryGrid::kLabelWidth + 32 * MemoryGrid::kCellWidth + 1);
    EXPECT_EQ(grid->height(), 45 * MemoryGrid::kCellHeight + 1) << "1439 bytes, 32 to a line";

    const struct {
        int byte;
        bool overlap;
        std::string text;
    } cells[] = {
        {4, true,
         "Byte 4\nKNX_SetAccess.xml: KNX_in_Write row 1 - fills\nKNX_SetAccess.xml: KNX_in_Write "
         "row 2 - fills\nTwo rows fill this byte"},
        {5, false, "Byte 5\nKNX_SetAccess.xml: KNX_in_Write row 2 - fills"},
        {11, false, "Byte 11\nKNX_SetAccess.xml: KNX_in_Write row 3 - sends"},
        {12, false, "Byte 12\nNo row uses this byte"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(grid->overlapped(c.byte), c.overlap);
        EXPECT_EQ(w.byte_text(c.byte).toStdString(), c.text);
        EXPECT_EQ(grid->byte_at(grid->cell_rect(c.byte).center()), c.byte);
    }
    EXPECT_EQ(grid->table_of(12), -1);

    double_click(grid, grid->cell_rect(11).center());
    double_click(grid, grid->cell_rect(12).center());
    ASSERT_EQ(opened.size(), 1u) << "an unused byte opens nothing";
    EXPECT_EQ(opened[0].step, StepButton::KNX_Access);
    EXPECT_EQ(opened[0].page, 0);
    EXPECT_EQ(opened[0].row, 3);
}

TEST(MemoryMapWindow, DoubleClickInTheProgramOpensTheTableWindowAtTheRow) {
    Fixture f(13);
    write_text(f.file("KNX_SetAccess.xml"),
               knx_file(knx_row("Write", 0, 1, "1/1/1") + knx_row("Write", 10, 1, "1/1/2") +
                        knx_row("Write", 20, 2, "1/1/3")));
    TFVireoneFirmWare main(f.session);
    MessageRecorder messages;
    auto* w = main.findChild<TFMemoryMap*>("TFMemoryMap");
    ASSERT_NE(w, nullptr);
    w->show();
    QString window;
    int row = -1;
    // Once the table window runs (and has chosen its row), look and close it.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            if (auto* t = qobject_cast<gui::TableWindow*>(QApplication::activeModalWidget())) {
                window = t->objectName();
                row = t->current_row();
                t->reject();
            }
        });
    });
    double_click(w->grid(), w->grid()->cell_rect(21).center());
    EXPECT_EQ(window.toStdString(), "TFKNXAccess");
    EXPECT_EQ(row, 3);
}

// A double-click runs the step's window and, once it is shown, looks at it
// through `look` and closes it.
template <typename Window, typename Look>
bool double_click_opens(TFMemoryMap* map, int byte, Look look) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            if (auto* w = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                seen = true;
                look(*w);
                w->reject();
            }
        });
    });
    double_click(map->grid(), map->grid()->cell_rect(byte).center());
    return seen;
}

TEST(MemoryMapWindow, DoubleClickSelectsTheSlaveAndTheMeterValue) {
    {
        Fixture f(7);
        write_text(f.file("DNETM_Net.xml"),
                   "<DNET_Net><row ID=\"5\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/>"
                   "<row ID=\"6\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/></DNET_Net>");
        write_text(f.file("DNETM_DefOff.xml"),
                   "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"0\" Mnemonic=\"\"/></ByteIN>"
                   "<ByteOUT><row Offset=\"1\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
                   "<Nodo_DNET><ByteIN><row Offset=\"2\" Mnemonic=\"\"/></ByteIN>"
                   "<ByteOUT><row Offset=\"3\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
                   "</Define_Offset>");
        TFVireoneFirmWare main(f.session);
        MessageRecorder messages;
        auto* w = main.findChild<TFMemoryMap*>("TFMemoryMap");
        ASSERT_NE(w, nullptr);
        w->show();
        int slave = -1, tab = -1;
        // Byte 3: the second slave's output byte.
        EXPECT_TRUE(double_click_opens<gui::TFDefOffset>(w, 3, [&](gui::TFDefOffset& d) {
            slave = d.selected_slave();
            tab = d.PC_Bytes->currentIndex();
        }));
        EXPECT_EQ(slave, 1);
        EXPECT_EQ(tab, 1);
    }
    {
        Fixture f(10);
        ParSet parameters(10);
        parameters.set("MBus_Options_Wire_Present", "1");
        ASSERT_TRUE(save_pargen(parameters, f.file("ParGen.xml")).ok);
        // Meter 1: status byte 0, number 1..4, values at 5..6 and 7..8.
        const std::string value = "<Var Enable=\"1\" Type=\"0\" Fun_Field=\"0\" Dim=\"1\"/>";
        write_text(f.file("M_Bus.xml"),
                   "<M-Bus_Network><Node Enable_Node=\"1\" MBus_Type=\"1\" ID_Primary=\"1\" "
                   "Node_State=\"1\" Ident_Num=\"1\">" +
                       value + value + "</Node></M-Bus_Network>");
        TFVireoneFirmWare main(f.session);
        MessageRecorder messages;
        auto* w = main.findChild<TFMemoryMap*>("TFMemoryMap");
        ASSERT_NE(w, nullptr);
        w->show();
        const struct {
            int byte;
            int variable;  // -1: the meter itself
        } cases[] = {{7, 1}, {5, 0}, {0, -1}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.byte);
            bool selected = false;
            EXPECT_TRUE(double_click_opens<gui::TFMeter_Bus>(w, c.byte, [&](gui::TFMeter_Bus& m) {
                const QModelIndex expected = c.variable < 0
                                                 ? m.tree_model()->node_index(0)
                                                 : m.tree_model()->variable_index(0, c.variable);
                selected = expected.isValid() && m.TV_Network->currentIndex() == expected;
            }));
            EXPECT_TRUE(selected);
        }
    }
}

TEST(MemoryMapWindow, AreaLimitsAndSecondPageOfAFile) {
    Fixture f(1);
    write_text(f.file("ModbusM_SetAccess.xml"),
               "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write><row Enable=\"Y\" Slave_ID=\"1\" "
               "Type=\"HOLDING REGISTER\" Address=\"1\" NPoint=\"1\" PollTime=\"0\" MaxError=\"0\" "
               "Position=\"40\" Bit=\"0\" Swap=\"N\" UseFC1516=\"N\" OnChange=\"N\" OnCMD=\"N\" "
               "Mnemonic=\"\"/></Modbus_Write>"
               "</EtherNetIP_to_Modbus>");
    std::vector<Opened> opened;
    TFMemoryMap w(f.session, [&](StepButton s, int page, int row, int) {
        opened.push_back({s, page, row});
    });
    w.show();
    double_click(w.grid(), w.grid()->cell_rect(41).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].step, StepButton::ModM_SetAccess);
    EXPECT_EQ(opened[0].page, 1) << "the write table is the second page";
    EXPECT_EQ(opened[0].row, 1);

    Fixture e(13);
    write_text(e.file("ParGen.xml"),
               "<Par_Gen><EtherNetIP_NB_IN>10</EtherNetIP_NB_IN><EtherNetIP_NB_OUT>20"
               "</EtherNetIP_NB_OUT></Par_Gen>");
    TFMemoryMap limits(e.session, {});
    limits.show();
    EXPECT_EQ(limits.map().read_limit, 10);
    EXPECT_EQ(limits.map().write_limit, 20);
    const QString legend = limits.findChild<QLabel*>("L_Legend")->text();
    EXPECT_TRUE(legend.contains("Read area ends")) << legend.toStdString();
    EXPECT_TRUE(legend.contains("Write area ends")) << legend.toStdString();
}

TEST(MemoryMapWindow, SavesThePictureAsPng) {
    Fixture f(13);
    write_text(f.file("KNX_SetAccess.xml"), knx_file(knx_row("Read", 0, 4, "1/1/1")));
    TFMemoryMap w(f.session, {});
    w.show();
    const auto target = f.dir / "map.png";
    EXPECT_TRUE(w.save_png(QString::fromStdString(target.string())));
    QImage saved(QString::fromStdString(target.string()));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), w.grid()->size());
    // The used bytes are coloured, the unused ones are not.
    const QPoint used = w.grid()->cell_rect(1).center();
    const QPoint unused = w.grid()->cell_rect(40).center();
    EXPECT_NE(saved.pixelColor(used), saved.pixelColor(unused));
    EXPECT_FALSE(w.save_png(QString::fromStdString((f.dir / "missing" / "map.png").string())));
}

// The picture `vireon-cli memmap --png` writes is read by Qt's own PNG
// reader and shows, cell by cell, what the window shows: table colours,
// overlaps and the area limit.
TEST(MemoryMapWindow, ScriptPictureAgreesWithTheWindow) {
    Fixture f(13);
    write_text(f.file("ParGen.xml"), "<Par_Gen><EtherNetIP_NB_IN>100</EtherNetIP_NB_IN></Par_Gen>");
    write_text(
        f.file("KNX_SetAccess.xml"),
        knx_file(knx_row("Read", 4, 1, "1/1/1") + knx_row("Read", 4, 2, "1/1/2") +
                 knx_row("Write", 10, 2, "1/1/3") +
                 // Bit rows: side by side in byte 50, on one bit in byte 60.
                 knx_row("Read", 50, 2, "1/1/4", "1") + knx_row("Read", 50, 3, "1/1/5", "4") +
                 knx_row("Read", 60, 1, "1/1/6", "3") + knx_row("Read", 60, 2, "1/1/7", "2")));
    TFMemoryMap w(f.session, {});
    w.show();
    ASSERT_EQ(w.map().ranges.size(), 7u) << "every row, the bit rows too, is in the map";
    const std::string png = encode_png(memory_map_picture(w.map()));
    QImage picture;
    ASSERT_TRUE(
        picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    const MemoryGrid* grid = w.grid();
    ASSERT_EQ(picture.width(), 32 * kMapCellWidth + 1);
    for (int byte : {0, 4, 5, 10, 11, 12, 50, 60, 99, 100, 700, 1438}) {
        const QPoint corner((byte % 32) * kMapCellWidth + 3, (byte / 32) * kMapCellHeight + 3);
        const int t = grid->table_of(byte);
        const QColor expected = t < 0 ? QColor(250, 250, 250) : MemoryGrid::table_colour(t);
        EXPECT_EQ(picture.pixelColor(corner + QPoint(5, 0)), expected) << "byte " << byte;
        const bool red = picture.pixelColor(corner + QPoint(0, 0)) == QColor(255, 0, 0) ||
                         picture.pixelColor(corner + QPoint(-1, -1)) == QColor(255, 0, 0);
        EXPECT_EQ(red, grid->overlapped(byte)) << "byte " << byte;
    }
    EXPECT_TRUE(grid->overlapped(4));
    EXPECT_GE(grid->table_of(50), 0);
    EXPECT_FALSE(grid->overlapped(50)) << "bits side by side share the byte";
    EXPECT_TRUE(grid->overlapped(60));
    // The read area ends before byte 100: a blue line at its left edge.
    EXPECT_EQ(picture.pixelColor((100 % 32) * kMapCellWidth, (100 / 32) * kMapCellHeight + 5),
              QColor(kReadLimitColour.r, kReadLimitColour.g, kReadLimitColour.b));
}

TEST(MemoryMapWindow, FitsTheScreenInBothLanguagesAndFollowsTheLanguage) {
    for (int code : {13, 6}) {
        SCOPED_TRACE(code);
        Fixture f(code);
        TFVireoneFirmWare main(f.session);
        QPushButton* button = main.button("Btn_MemoryMap");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisibleTo(&main));
        auto* w = main.findChild<TFMemoryMap*>("TFMemoryMap");
        ASSERT_NE(w, nullptr);
        w->show();
        EXPECT_LE(w->width(), 1366);
        EXPECT_LE(w->height(), 768 - 40);
        EXPECT_EQ(w->windowTitle().toStdString(), "Memory Map");

        std::filesystem::copy_file(
            std::filesystem::path(VIREON_SOURCE_DIR) / "data" / "Italiano.lng",
            f.dir / "LANGUAGE" / "Italiano.lng", std::filesystem::copy_options::overwrite_existing);
        f.session.settings.Lang_Name = "Italiano";
        main.Change_Language();
        EXPECT_EQ(w->windowTitle().toStdString(), "Mappa della memoria");
        EXPECT_EQ(button->text().toStdString(), "Mappa della memoria");
        w->adjustSize();
        EXPECT_LE(w->width(), 1366);
        EXPECT_LE(w->height(), 768 - 40);
        w->hide();
    }
    Fixture none(14);
    TFVireoneFirmWare main(none.session);
    EXPECT_EQ(main.button("Btn_MemoryMap"), nullptr) << "no exchange memory, no map";
}

TEST(UpdateDevice, AsksAboutWarningsBeforeItCompiles) {
    Fixture f(13);
    write_text(f.file("KNX_SetAccess.xml"),
               knx_file(knx_row("Read", 4, 1, "1/1/1") + knx_row("Read", 4, 1, "1/1/2")));
    // With ParGen.xml present, so that only the warnings are asked about.
    write_text(f.file("ParGen.xml"), "<Par_Gen/>");
    TFVireoneFirmWare w(f.session);
    int update_windows = 0;
    w.set_action("Btn_CreateBin", [&] { ++update_windows; });
    MessageRecorder messages;
    const auto bank = f.session.conf.files.bin_dir / "bank.bin";

    messages.answers = {false};
    w.button("Btn_CreateBin")->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].yes_no);
    EXPECT_EQ(
        messages.last(),
        "The configuration has warnings:\n\nKNX_SetAccess.xml: Two rows fill the same bytes: "
        "KNX_in_Write row 1 and KNX_in_Write row 2, bytes 4\n\nGo on with the update anyway?");
    EXPECT_EQ(update_windows, 0);
    EXPECT_FALSE(std::filesystem::exists(bank)) << "No compiles nothing";

    messages.answers = {true};
    w.button("Btn_CreateBin")->click();
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(update_windows, 1);
    EXPECT_TRUE(std::filesystem::exists(bank));

    // A configuration without warnings is not asked about.
    write_text(f.file("KNX_SetAccess.xml"), knx_file(knx_row("Read", 4, 1, "1/1/1")));
    w.button("Btn_CreateBin")->click();
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(update_windows, 2);

    // One that fails its check is not asked about either: the check's error
    // is what the user sees.
    write_text(f.file("KNX_SetAccess.xml"),
               knx_file(knx_row("Read", 4, 1, "1/1/1") + knx_row("Read", 4, 1, "1/1/2") +
                        knx_row("Read", 5000, 1, "1/1/3")));
    messages.answers = {true};
    w.button("Btn_CreateBin")->click();
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_FALSE(messages.shown[2].yes_no);
    EXPECT_EQ(messages.last().find("warnings"), std::string::npos) << messages.last();
    EXPECT_NE(messages.last().find("KNX_SetAccess.xml"), std::string::npos) << messages.last();
    EXPECT_EQ(update_windows, 2);
}

}  // namespace
}  // namespace vireon
