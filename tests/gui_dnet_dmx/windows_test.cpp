// The DeviceNet windows of variant 7 and the DMX window of variants 11 and
// 1011 inside the main window: their steps, editing and saving, selection
// changes in the offset window, and a language change.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <map>

#include "compiler/compile.h"
#include "core/session.h"
#include "gui/devicenet.h"
#include "gui/dmx_defaults.h"
#include "gui/main_window.h"
#include "gui_tables/table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::TFDefOffset;
using gui::TFDMXDefVal;
using gui::TFDNet;
using test::cell_text;
using test::MessageRecorder;
using test::pick;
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
    template <class W>
    W* window() const {
        return main->findChild<W*>();
    }
    // Clicks the step button and runs `inside` while its window is shown.
    template <class W>
    void open(const char* button, const std::function<void(W&)>& inside) {
        W* w = window<W>();
        ASSERT_TRUE(w) << button;
        bool shown = false;
        QTimer::singleShot(0, w, [&] {
            shown = w->isVisible();
            inside(*w);
            if (w->isVisible()) w->reject();
        });
        main->button(button)->click();
        EXPECT_TRUE(shown) << button;
    }
    const ConfigurationFiles& files() const { return session.conf.files; }

    TempDir dir;
    MessageRecorder messages;
    Session session;
    std::unique_ptr<gui::TFVireoneFirmWare> main;
};

TEST(DeviceNetDmxWindows, StepsOpenTheWindowsOfTheProduct) {
    Installation dnet(7);
    QPushButton* net = dnet.main->button("Btn_DNet_Net");
    QPushButton* offset = dnet.main->button("Btn_DNet_Offset");
    // Side by side in the fourth row.
    EXPECT_EQ(net->pos(), QPoint(80, 112 + 3 * 44));
    EXPECT_EQ(offset->pos(), QPoint(258, 112 + 3 * 44));
    EXPECT_FALSE(dnet.window<TFDMXDefVal>());
    dnet.open<TFDNet>("Btn_DNet_Net", [](TFDNet& w) {
        EXPECT_EQ(w.windowTitle(), "DeviceNet Network");
        // At least the list's width; the row buttons, Copy Row and Paste Row
        // included, set the rest.
        EXPECT_GE(w.width(), 609);
        EXPECT_LE(w.width(), 1366);
        EXPECT_TRUE(w.Btn_InsRow->isVisible());
        EXPECT_TRUE(w.Btn_DelRow->isVisible());
        EXPECT_TRUE(w.Btn_CopyRow->isVisible());
        EXPECT_TRUE(w.Btn_PasteRow->isVisible());
        EXPECT_EQ(w.ASG_Net()->model()->rowCount(), 64);
        EXPECT_EQ(w.ASG_Net()->model()->headerData(3, Qt::Horizontal).toString(), "N BYTE OUT");
        EXPECT_TRUE(w.ASG_Net()->isColumnHidden(dnet::ColOrigin));
    });
    dnet.open<TFDefOffset>("Btn_DNet_Offset", [](TFDefOffset& w) {
        EXPECT_EQ(w.windowTitle(), "Define Offset");
        EXPECT_EQ(w.size(), QSize(482, 610));
        EXPECT_EQ(w.PC_Bytes->tabText(1), "Byte OUT");
        EXPECT_EQ(w.selected_slave(), -1);
        EXPECT_EQ(w.grid(true)->model()->rowCount(), 0);
    });
    EXPECT_TRUE(dnet.messages.shown.empty());

    for (int code : {11, 1011}) {
        Installation dmx(code);
        EXPECT_FALSE(dmx.window<TFDNet>());
        dmx.open<TFDMXDefVal>("Btn_DMX_Default", [](TFDMXDefVal& w) {
            EXPECT_EQ(w.windowTitle(), "DMX Default Value");
            EXPECT_EQ(w.width(), 475);
            for (QPushButton* b : {w.Btn_InsRow, w.Btn_DelRow, w.Btn_CopyRow, w.Btn_PasteRow})
                EXPECT_FALSE(b->isVisible());
            // No ParGen.xml: 512 channels, each "0".
            EXPECT_EQ(w.ASG_DMX()->model()->rowCount(), 512);
            EXPECT_EQ(cell_text(w.ASG_DMX(), 512, 0), "512");
            EXPECT_EQ(cell_text(w.ASG_DMX(), 512, 1), "0");
        });
    }
}

TEST(DeviceNetDmxWindows, NetworkWindowChecksAndSavesTheList) {
    Installation inst(7);
    const auto& file = inst.files().FileName_DNETM_Net;
    inst.open<TFDNet>("Btn_DNet_Net", [&](TFDNet& w) {
        gui::TableView* grid = w.ASG_Net();
        for (int r = 1; r <= 3; ++r) {
            ASSERT_TRUE(type_into(grid, r, dnet::ColId, QString::number(r * 10)));
            ASSERT_TRUE(type_into(grid, r, dnet::ColIn, "2"));
            ASSERT_TRUE(type_into(grid, r, dnet::ColOut, "1"));
        }
        ASSERT_TRUE(type_into(grid, 2, dnet::ColId, "64"));
        w.Btn_OK->click();
        EXPECT_EQ(inst.messages.last(), "Error row 2!! ID must be between 0 and 63");
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(std::filesystem::exists(file));
        // Delete row 2 after the question.
        w.set_current_row(2);
        w.Btn_DelRow->click();
        EXPECT_EQ(inst.messages.last(), "Are you sure to delete the Row number 2");
        EXPECT_EQ(cell_text(grid, 2, dnet::ColId), "30");
        ASSERT_TRUE(type_into(grid, 2, dnet::ColMnemonic, "Drive"));
        w.Btn_OK->click();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(read_text(file),
              "<DNET_Net>\n"
              "  <row ID=\"10\" NB_IN=\"2\" NB_OUT=\"1\" Mnemonic=\"\" />\n"
              "  <row ID=\"30\" NB_IN=\"2\" NB_OUT=\"1\" Mnemonic=\"Drive\" />\n"
              "</DNET_Net>\n"
              "<!--SW_VERSION = 1.000-->\n");
}

TEST(DeviceNetDmxWindows, DeletedSlaveTakesItsOffsetsAlong) {
    Installation inst(7);
    write_text(inst.files().FileName_DNETM_Net,
               "<DNET_Net><row ID=\"1\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"A\"/>"
               "<row ID=\"2\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"B\"/>"
               "<row ID=\"3\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"C\"/></DNET_Net>");
    std::string offsets = "<Define_Offset>";
    for (const char* at : {"100", "200", "300"}) {
        offsets += std::string("<Nodo_DNET><ByteIN><row Offset=\"") + at +
                   "\" Mnemonic=\"\"/></ByteIN><ByteOUT><row Offset=\"" + at +
                   "\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>";
    }
    write_text(inst.files().FileName_DNETM_DefOff, offsets + "</Define_Offset>");
    inst.open<TFDNet>("Btn_DNet_Net", [&](TFDNet& w) {
        w.set_current_row(2);
        w.Btn_DelRow->click();
        w.Btn_OK->click();
        EXPECT_FALSE(w.isVisible());
    });
    inst.open<TFDefOffset>("Btn_DNet_Offset", [&](TFDefOffset& w) {
        EXPECT_EQ(cell_text(w.ACG_DN_Slaves, 2, dnet::ColMnemonic), "C");
        w.select_slave(1);
        EXPECT_EQ(cell_text(w.grid(false), 1, dnet::ColOffset), "300");
        w.select_slave(0);
        EXPECT_EQ(cell_text(w.grid(true), 1, dnet::ColOffset), "100");
    });
    EXPECT_EQ(inst.messages.texts(),
              std::vector<std::string>{"Are you sure to delete the Row number 2"});
}

TEST(DeviceNetDmxWindows, OffsetWindowKeepsEverySlavesOffsetsAcrossSelections) {
    Installation inst(7);
    write_text(inst.files().FileName_DNETM_Net,
               "<DNET_Net><row ID=\"5\" NB_IN=\"2\" NB_OUT=\"2\" Mnemonic=\"A\"/>"
               "<row ID=\"6\" NB_IN=\"1\" NB_OUT=\"3\" Mnemonic=\"B\"/></DNET_Net>");
    const auto& file = inst.files().FileName_DNETM_DefOff;
    inst.open<TFDefOffset>("Btn_DNet_Offset", [&](TFDefOffset& w) {
        EXPECT_EQ(w.selected_slave(), 0);
        EXPECT_EQ(w.ACG_DN_Slaves->model()->headerData(2, Qt::Horizontal).toString(),
                  "Num Byte IN");
        EXPECT_FALSE(w.ACG_DN_Slaves->isRowHidden(1));
        EXPECT_TRUE(w.ACG_DN_Slaves->isRowHidden(2));
        ASSERT_EQ(w.grid(true)->model()->rowCount(), 2);
        EXPECT_EQ(cell_text(w.grid(true), 2, 0), "1");
        EXPECT_EQ(cell_text(w.grid(true), 2, dnet::ColOffset), "None");
        ASSERT_TRUE(pick(w.grid(true), 2, dnet::ColOffset, "100"));
        ASSERT_TRUE(pick(w.grid(false), 1, dnet::ColOffset, "10"));
        ASSERT_TRUE(type_into(w.grid(false), 1, dnet::ColByteMnemonic, "Speed"));

        w.select_slave(1);
        EXPECT_EQ(w.selected_slave(), 1);
        ASSERT_EQ(w.grid(false)->model()->rowCount(), 3);
        EXPECT_EQ(cell_text(w.grid(false), 1, dnet::ColOffset), "None");
        ASSERT_TRUE(pick(w.grid(false), 3, dnet::ColOffset, "10"));
        // Slave 1 kept what was picked before the selection changed.
        w.select_slave(0);
        EXPECT_EQ(cell_text(w.grid(true), 2, dnet::ColOffset), "100");
        EXPECT_EQ(cell_text(w.grid(false), 1, dnet::ColByteMnemonic), "Speed");

        w.Btn_OK->click();
        EXPECT_EQ(inst.messages.last(),
                  "Error in ByteOUT! The same byte of KNX is used in two bytes DeviceNet.\n"
                  "( First ID = 5 Byte = 0, Second ID = 6 Byte = 2)");
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(std::filesystem::exists(file));
        // Inputs may share a position with outputs and with each other.
        ASSERT_TRUE(pick(w.grid(false), 1, dnet::ColOffset, "11"));
        ASSERT_TRUE(pick(w.grid(true), 1, dnet::ColOffset, "100"));
        w.Btn_OK->click();
        EXPECT_FALSE(w.isVisible());
    });
    DNetOffsets saved;
    saved.load(inst.files().FileName_DNETM_Net, file);
    ASSERT_EQ(saved.List_Slaves_DN.size(), 2u);
    EXPECT_EQ(saved.List_Slaves_DN[0].SL_ByteIN, (std::vector<std::string>{"100", "100"}));
    EXPECT_EQ(saved.List_Slaves_DN[0].SL_ByteOUT, (std::vector<std::string>{"11", "None"}));
    EXPECT_EQ(saved.List_Slaves_DN[0].SL_ByteOUT_M[0], "Speed");
    EXPECT_EQ(saved.List_Slaves_DN[1].SL_ByteOUT, (std::vector<std::string>{"None", "None", "10"}));

    // Shown again: the saved offsets, the first slave selected.
    inst.open<TFDefOffset>("Btn_DNet_Offset", [&](TFDefOffset& w) {
        EXPECT_EQ(w.selected_slave(), 0);
        EXPECT_EQ(cell_text(w.grid(false), 1, dnet::ColOffset), "11");
    });
}

const std::string kTwoSlaves =
    "<DNET_Net><row ID=\"7\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"valve\"/>"
    "<row ID=\"9\" NB_IN=\"1\" NB_OUT=\"2\" Mnemonic=\"pump\"/></DNET_Net>";
const std::string kTwoOffsets =
    "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"10\" Mnemonic=\"in7\"/></ByteIN>"
    "<ByteOUT><row Offset=\"20\" Mnemonic=\"out7\"/></ByteOUT></Nodo_DNET>"
    "<Nodo_DNET><ByteIN><row Offset=\"12\" Mnemonic=\"\"/></ByteIN><ByteOUT>"
    "<row Offset=\"21\" Mnemonic=\"\"/><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT>"
    "</Nodo_DNET></Define_Offset>";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A pasted row is a new slave (its offsets start empty, no output position
// is taken twice); importing the list as exported leaves every offset.
TEST(DeviceNetDmxWindows, PastedSlavesStartWithoutOffsetsAndAnImportKeepsThem) {
    Installation inst(7);
    write_text(inst.files().FileName_DNETM_Net, kTwoSlaves);
    const auto& offsets = inst.files().FileName_DNETM_DefOff;
    write_text(offsets, kTwoOffsets);
    inst.open<TFDNet>("Btn_DNet_Net", [&](TFDNet& w) {
        gui::TableView* grid = w.ASG_Net();
        w.set_current_row(1);
        w.Btn_CopyRow->click();
        w.set_current_row(3);
        w.Btn_PasteRow->click();
        EXPECT_EQ(cell_text(grid, 3, dnet::ColMnemonic), "valve");
        EXPECT_EQ(cell_text(grid, 3, dnet::ColOrigin), "");
        EXPECT_EQ(cell_text(grid, 1, dnet::ColOrigin), "1");
        ASSERT_TRUE(type_into(grid, 3, dnet::ColId, "8"));
        w.Btn_OK->click();
        EXPECT_FALSE(w.isVisible()) << inst.messages.last();
    });
    const std::string three = read_text(offsets);
    EXPECT_EQ(count_of(three, "<Nodo_DNET"), 3u) << three;
    EXPECT_EQ(count_of(three, "Offset=\"20\""), 1u) << three;
    EXPECT_EQ(count_of(three, "Offset=\"10\""), 1u) << three;

    const auto csv = inst.dir / "net.csv";
    inst.open<TFDNet>("Btn_DNet_Net", [&](TFDNet& w) {
        ASSERT_TRUE(w.ASG_Net()->export_csv(QString::fromStdString(csv.string())));
        inst.messages.answers = {true};  // Replace
        ASSERT_TRUE(w.ASG_Net()->import_csv(QString::fromStdString(csv.string())));
        EXPECT_EQ(cell_text(w.ASG_Net(), 3, dnet::ColId), "8");
        w.Btn_OK->click();
        EXPECT_FALSE(w.isVisible()) << inst.messages.last();
    });
    EXPECT_EQ(read_text(offsets), three);
}

void type_keys(QWidget* window, const QString& text) {
    for (const QChar ch : text) {
        ASSERT_TRUE(window->focusWidget());
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(window->focusWidget(), &event);
    }
}

void key(QWidget* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(target, &event);
}

// Byte positions are typed as numbers ("none" too); the slave grid only
// shows and selects; OK is the default button and the size is kept.
TEST(DeviceNetDmxWindows, DefineOffsetTakesTypedBytesAndKeepsTheSlavesReadOnly) {
    Installation inst(7);
    write_text(inst.files().FileName_DNETM_Net, kTwoSlaves);
    inst.open<TFDefOffset>("Btn_DNet_Offset", [&](TFDefOffset& w) {
        EXPECT_TRUE(w.Btn_OK->isDefault());
        gui::TableView* bytes = w.grid(true);  // the tab in front
        auto type_offset = [&](int row, const QString& text) {
            bytes->setFocus();
            bytes->setCurrentIndex(test::cell_index(bytes, row, dnet::ColOffset));
            type_keys(&w, text);
            auto* editor = qobject_cast<QComboBox*>(bytes->editor_at(bytes->currentIndex()));
            EXPECT_TRUE(editor) << text.toStdString();
            if (editor) {
                EXPECT_EQ(editor->currentText(), text);
            }
            key(w.focusWidget(), Qt::Key_Return);
        };
        type_offset(1, "1500");  // not a position: stays in the editor
        EXPECT_TRUE(bytes->editing());
        bytes->commit_edit();
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "None");
        type_offset(1, "1230");
        EXPECT_FALSE(bytes->editing());
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "1230");
        type_offset(1, "none");
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "None");
        // Each slave keeps its undo history across selections.
        w.select_slave(1);
        type_offset(1, "5");
        w.select_slave(0);
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "None");
        bytes->undo();
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "1230");
        bytes->redo();
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "None");
        w.select_slave(1);
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "5");
        bytes->undo();
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "None");
        bytes->undo();  // nothing before the showing
        EXPECT_EQ(cell_text(bytes, 1, dnet::ColOffset), "None");
        w.select_slave(0);

        // Delete, cut, paste, undo and import change nothing in the slaves.
        gui::TableView* slaves = w.ACG_DN_Slaves;
        slaves->setFocus();
        slaves->setCurrentIndex(test::cell_index(slaves, 1, dnet::ColId));
        key(slaves, Qt::Key_Delete);
        key(slaves, Qt::Key_X, Qt::ControlModifier);
        EXPECT_FALSE(slaves->paste_text(QStringLiteral("3")));
        slaves->undo();
        const auto csv = inst.dir / "slaves.csv";
        write_text(csv, "ID,NB_IN,NB_OUT,Mnemonic\n1,0,0,x\n");
        EXPECT_FALSE(slaves->import_csv(QString::fromStdString(csv.string())));
        EXPECT_EQ(cell_text(slaves, 1, dnet::ColId), "7");
        EXPECT_EQ(cell_text(slaves, 1, dnet::ColMnemonic), "valve");
        EXPECT_TRUE(inst.messages.shown.empty()) << inst.messages.last();
        // Its context menu offers only what reads it.
        std::map<std::string, bool> offered;
        QTimer::singleShot(0, slaves, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator()) offered[a->text().toStdString()] = a->isEnabled();
            }
            menu->close();
        });
        const QPoint at(5, 5);
        QContextMenuEvent menu_event(QContextMenuEvent::Keyboard, at,
                                     slaves->viewport()->mapToGlobal(at));
        QApplication::sendEvent(slaves->viewport(), &menu_event);
        EXPECT_EQ(offered, (std::map<std::string, bool>{{"Undo", false},
                                                        {"Redo", false},
                                                        {"Cut", false},
                                                        {"Copy", true},
                                                        {"Paste", false},
                                                        {"Clear", false},
                                                        {"Import CSV...", false},
                                                        {"Export CSV...", true}}));
        // Tab from the last cell of the last slave wraps to the first slave,
        // past the hidden rows.
        slaves->setCurrentIndex(test::cell_index(slaves, 2, dnet::ColMnemonic));
        key(slaves, Qt::Key_Tab);
        EXPECT_EQ(slaves->currentIndex().row(), 0);
        EXPECT_EQ(slaves->currentIndex().column(), dnet::ColId);
        EXPECT_EQ(w.selected_slave(), 0);

        w.resize(640, 700);
        w.reject();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(inst.session.settings.Window_Places.at("TFDefOffset"),
              (WindowPlace{640, 700, false}));
    inst.open<TFDefOffset>("Btn_DNet_Offset",
                           [&](TFDefOffset& w) { EXPECT_EQ(w.size(), QSize(640, 700)); });
}

TEST(DeviceNetDmxWindows, DmxWindowChecksSavesAndTheCompileCarriesTheValues) {
    Installation inst(11);
    write_text(inst.files().FileName_ParGen,
               "<Par_Gen><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>");
    const auto& file = inst.files().FileName_DMX_Default_Values;
    inst.open<TFDMXDefVal>("Btn_DMX_Default", [&](TFDMXDefVal& w) {
        gui::TableView* grid = w.ASG_DMX();
        ASSERT_EQ(grid->model()->rowCount(), 24);
        ASSERT_TRUE(type_into(grid, 1, 1, "17"));
        ASSERT_TRUE(type_into(grid, 3, 1, "256"));
        ASSERT_TRUE(type_into(grid, 3, 2, "Dimmer"));
        w.Btn_OK->click();
        EXPECT_EQ(inst.messages.last(), "Error row 3!! Default Value must be between 0 and 255");
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_TRUE(type_into(grid, 3, 1, "255"));
        w.Btn_OK->click();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_NE(read_text(file).find("<Row Default_Value=\"255\" Mnemonic=\"Dimmer\" />"),
              std::string::npos);
    const CompileResult r = Compile_Configuration(11, inst.session.conf.Conf_Path);
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& b = r.banks.at(0).bytes;
    EXPECT_EQ(b.at(26624), 17);
    EXPECT_EQ(b.at(26624 + 2), 255);
    EXPECT_EQ(b.at(26624 + 23), 0);

    // With more channels the saved ones come back and the rest are "0".
    write_text(inst.files().FileName_ParGen,
               "<Par_Gen><DMX_Num_Channels>100</DMX_Num_Channels></Par_Gen>");
    inst.open<TFDMXDefVal>("Btn_DMX_Default", [&](TFDMXDefVal& w) {
        ASSERT_EQ(w.ASG_DMX()->model()->rowCount(), 100);
        EXPECT_EQ(cell_text(w.ASG_DMX(), 3, 1), "255");
        EXPECT_EQ(cell_text(w.ASG_DMX(), 100, 1), "0");
    });
    EXPECT_EQ(inst.messages.shown.size(), 1u);
}

TEST(DeviceNetDmxWindows, WindowsFollowALanguageChange) {
    Installation dnet(7);
    write_text(dnet.dir / "LANGUAGE" / "Italiano.lng",
               "STR625 = Rete\nSTR632 = Nodo\nSTR641 = Offset\nSTR646 = Uscite\nSTR650 = Id\n"
               "STR655 = Posizione\nSTR879 = Valori DMX\n");
    dnet.session.settings.Lang_Name = "Italiano";
    dnet.main->Change_Language();
    TFDNet* net = dnet.window<TFDNet>();
    TFDefOffset* off = dnet.window<TFDefOffset>();
    EXPECT_EQ(net->windowTitle(), "Rete");
    EXPECT_EQ(net->ASG_Net()->model()->headerData(1, Qt::Horizontal).toString(), "Nodo");
    EXPECT_EQ(off->windowTitle(), "Offset");
    EXPECT_EQ(off->PC_Bytes->tabText(1), "Uscite");
    EXPECT_EQ(off->ACG_DN_Slaves->model()->headerData(1, Qt::Horizontal).toString(), "Id");
    EXPECT_EQ(off->grid(true)->model()->headerData(1, Qt::Horizontal).toString(), "Posizione");

    Installation dmx(11);
    write_text(dmx.dir / "LANGUAGE" / "Italiano.lng", "STR879 = Valori DMX\nSTR885 = Nota\n");
    dmx.session.settings.Lang_Name = "Italiano";
    dmx.main->Change_Language();
    EXPECT_EQ(dmx.window<TFDMXDefVal>()->windowTitle(), "Valori DMX");
    EXPECT_EQ(dmx.window<TFDMXDefVal>()->ASG_DMX()->model()->headerData(2, Qt::Horizontal), "Nota");
}

}  // namespace
}  // namespace vireon
