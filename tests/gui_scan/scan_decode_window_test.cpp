// The Scan & Decode window against the simulated gateway in virtual time:
// wired and wireless scans, the result tree and grid, ticking, the key
// dialog, Save Conf. into M_Bus.xml, and what the M-Bus window and the
// compiler make of the saved file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "compiler/compile.h"
#include "core/session.h"
#include "core/settings.h"
#include "gui/meter_bus.h"
#include "gui/scan_decode.h"
#include "message_recorder.h"
#include "temp_dir.h"
#include "virtual_scan_driver.h"

namespace vireon {
namespace {

using gui::AddAnswer;
using gui::TFInsertKeyWireless;
using gui::TFScanDecode;
using test::MessageRecorder;
using test::read_text;
using test::TempDir;
using test::VirtualScanDriver;
using test::write_text;

// Meters at primary addresses 1 and 5; the first has two records and a
// 6-byte variable-length one.
constexpr const char* kLine = R"(
meter
primary 1
id 12345678
manufacturer KAM
version 1
medium 4
telegram 04 06 27 04 85 02 02 5A 12 01 0D 13 06 31 32 33 34 35 36
meter
primary 5
id 87654321
manufacturer ZRI
version 3
medium 7
telegram 0C 13 45 23 01 00
)";

constexpr const char* kRadio = R"(
wmeter
id 11111111
manufacturer KAM
version 1
type 7
records 04 13 39 30 00 00
wmeter
id 22222222
manufacturer ELS
version 2
type 3
security mode5
key 0102030405060708090A0B0C0D0E0F11
records 0C 14 27 04 85 02 02 FD 17 00 00
)";

std::vector<sim::SimMeter> wired_meters() {
    return sim::parse_mbus_line(kLine).meters;
}
std::vector<sim::SimWirelessMeter> radio_meters() {
    return sim::parse_wireless_meters(kRadio).meters;
}

class ScanDecodeWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        session.info = &variant(10);
        std::filesystem::create_directories(dir / "Conf");
        session.conf.open(dir.path(), "Conf");
    }
    TFScanDecode& make(std::unique_ptr<VirtualScanDriver> d) {
        driver = d.get();
        window = std::make_unique<TFScanDecode>(session, nullptr, std::move(d));
        window->FileName_MBus = file();
        window->show();
        return *window;
    }
    TFScanDecode& wired_window() {
        return make(std::make_unique<VirtualScanDriver>(wired_meters(), std::nullopt));
    }
    TFScanDecode& wireless_window() {
        return make(std::make_unique<VirtualScanDriver>(std::nullopt, sim::SimModule::Telit,
                                                        radio_meters()));
    }
    // Start Scan, the scan to its end, then the poll timer's turn.
    void scan_to_end() {
        window->Btn_Start->click();
        driver->run_until();
        window->Timer_PollTimer();
    }
    std::filesystem::path file() const { return session.conf.files.FileName_M_Bus; }
    MBusNetwork saved() const {
        MBusNetwork net;
        EXPECT_FALSE(load_network(file(), net).stopped());
        return net;
    }
    std::vector<QString> device_lines() const {
        std::vector<QString> lines;
        for (int i = 0; i < window->LB_Devices->count(); ++i)
            lines.push_back(window->LB_Devices->item(i)->text());
        return lines;
    }

    TempDir dir;
    Session session;
    MessageRecorder messages;
    VirtualScanDriver* driver = nullptr;
    std::unique_ptr<TFScanDecode> window;
};

TEST_F(ScanDecodeWindow, ShowingSetsTheRunEventReadsTheIpKeysAndShowsTheIdleStyle) {
    write_text(session.conf.files.FileName_ParGen,
               "<Par_Gen><Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1>"
               "<Modbus_TCP_Slave_IP2>0</Modbus_TCP_Slave_IP2>"
               "<Modbus_TCP_Slave_IP4>7</Modbus_TCP_Slave_IP4></Par_Gen>");
    wired_window();
    EXPECT_TRUE(driver->run_event);
    EXPECT_EQ(window->style(), 1);
    EXPECT_EQ(window->windowTitle(), "Scan & Decode");
    EXPECT_TRUE(window->RB_Ethernet->isChecked());
    EXPECT_FALSE(window->RB_Ethernet->isEnabled());
    EXPECT_FALSE(window->Btn_Stop->isVisible());
    EXPECT_TRUE(window->Btn_Start->isVisible());
    // The third key is missing: its edit keeps the default.
    EXPECT_EQ(window->E_IP[0]->text(), "10");
    EXPECT_EQ(window->E_IP[1]->text(), "0");
    EXPECT_EQ(window->E_IP[2]->text(), "2");
    EXPECT_EQ(window->E_IP[3]->text(), "7");
    EXPECT_EQ(window->CB_Baudrate->currentText(), "2400");
    EXPECT_EQ(window->CB_Parity->currentText(), "EVEN");

    // "." moves on to the next edit and is not typed.
    window->E_IP[1]->setFocus();
    QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, ".");
    QApplication::sendEvent(window->E_IP[1], &dot);
    EXPECT_EQ(window->E_IP[1]->text(), "0");
    EXPECT_EQ(window->focusWidget(), window->E_IP[2]);

    scan_to_end();
    EXPECT_EQ(driver->opened_to, "10.0.2.7");
}

TEST_F(ScanDecodeWindow, PrimaryScanListsEveryAddressThenTheResultTree) {
    wired_window();
    window->Btn_Start->click();
    EXPECT_EQ(window->style(), 2);
    EXPECT_TRUE(window->LB_Devices->isVisible());
    EXPECT_TRUE(window->Timer_Poll->isActive());
    driver->run_until();
    const auto lines = device_lines();
    ASSERT_EQ(lines.size(), 251u);
    EXPECT_EQ(lines[0], "ID = 0\t[NOT FOUND]");
    EXPECT_EQ(lines[1], "ID = 1\t");
    EXPECT_EQ(lines[5], "ID = 5\t");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& l) { return !l.contains("[NOT FOUND]"); }),
              2);

    window->Timer_PollTimer();
    EXPECT_EQ(window->style(), 3);
    EXPECT_FALSE(window->Timer_Poll->isActive());
    EXPECT_EQ(window->L_Num_Slaves->text(), "2");
    ASSERT_EQ(window->TV_Result->topLevelItemCount(), 2);
    QTreeWidgetItem* first = window->TV_Result->topLevelItem(0);
    EXPECT_EQ(first->text(0),
              "Primary Address = 1 - Secondary Address = 12345678 - Manufacturer = KAM(11309) - "
              "Version = 1 - Type = Heat (outlet)");
    EXPECT_EQ(first->checkState(0), Qt::Checked);
    ASSERT_EQ(first->childCount(), 3);
    QTreeWidgetItem* energy = first->child(0);
    EXPECT_TRUE(energy->text(0).startsWith("Value = "));
    EXPECT_TRUE(energy->text(0).endsWith(" (U0S0T0)"));
    ASSERT_EQ(energy->childCount(), 12);
    EXPECT_EQ(energy->child(0)->text(0), "Storage Number = 0");
    EXPECT_EQ(energy->child(7)->text(0), "DIF = $04");
    EXPECT_EQ(energy->child(8)->text(0), "VIF = $06");
    EXPECT_EQ(energy->child(11)->text(0), "DATA = $27048502");
    EXPECT_TRUE(window->Btn_Save->isVisible());
    EXPECT_TRUE(window->Btn_New->isVisible());

    window->Btn_New->click();
    EXPECT_EQ(window->style(), 1);
    EXPECT_EQ(window->TV_Result->topLevelItemCount(), 0);
    EXPECT_TRUE(window->driver().engine().Slave_List().empty());
}

TEST_F(ScanDecodeWindow, SecondaryScanReportsItsStartMetersAndEnd) {
    wired_window();
    window->RB_Secondary->setChecked(true);
    scan_to_end();
    const auto lines = device_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Start Scan By Secondary Address");
    EXPECT_EQ(lines[1], "ID = 12345678");
    EXPECT_EQ(lines[2], "ID = 87654321");
    EXPECT_EQ(lines[3], "Finish Scan By Secondary Address");
    EXPECT_EQ(window->L_Num_Slaves->text(), "2");
}

TEST_F(ScanDecodeWindow, SavedTicksReachTheNetworkWindowAndTheCompile) {
    wired_window();
    window->CB_SND_NKE->setChecked(true);
    window->E_Cut_After->setText("x");  // no number: 3
    scan_to_end();
    QTreeWidgetItem* first = window->TV_Result->topLevelItem(0);
    first->child(1)->setCheckState(0, Qt::Unchecked);
    window->TV_Result->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    window->Btn_Save->click();
    EXPECT_EQ(messages.last(),
              "Configuration saved! To do a new Scan press \"New Scan\" button otherwise press "
              "top-right \"X\" to close the page");

    const MBusNetwork net = saved();
    ASSERT_EQ(net.size(), 2u);
    EXPECT_TRUE(net[0].Enable);
    EXPECT_FALSE(net[1].Enable);
    EXPECT_EQ(net[0].Send_SNK, 1);
    EXPECT_EQ(net[0].Cut_After, 2);  // 3 frames
    ASSERT_EQ(net[0].Var_List.size(), 3u);
    EXPECT_TRUE(net[0].Var_List[0].Enable);
    EXPECT_FALSE(net[0].Var_List[1].Enable);
    const std::string xml = read_text(file());
    EXPECT_NE(xml.find("ModReg=\"4\" Dim=\"7\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("ModReg=\"8\""), std::string::npos) << xml;  // 4 + the 6-byte record's 4

    gui::TFMeter_Bus meter_bus(session);
    meter_bus.show();
    ASSERT_EQ(meter_bus.network().size(), 2u);
    EXPECT_FALSE(meter_bus.network()[1].Enable);
    EXPECT_EQ(meter_bus.network()[0].Description, "KAM");

    const CompileResult compiled = Compile_Configuration(10, session.conf.Conf_Path);
    EXPECT_TRUE(compiled.ok()) << compiled.error;
    EXPECT_FALSE(compiled.banks.empty());
}

TEST_F(ScanDecodeWindow, ExistingFileCancelKeepsNoReplacesYesAppends) {
    const std::string existing =
        "<M-Bus_Network><Nodo Enable_Node=\"1\" ID_Primary=\"9\" ID_Secondary=\"1\" "
        "Descrizione=\"old\"/></M-Bus_Network><!--SW_VERSION = 1.207-->";
    write_text(file(), existing);
    wired_window();
    scan_to_end();
    std::vector<QString> asked;
    AddAnswer answer = AddAnswer::Cancel;
    window->ask_add_to_file = [&](const gui::ShownMessage& m) {
        asked.push_back(m.text);
        return answer;
    };
    window->Btn_Save->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "File XML already exists. Do you want to add to this file?");
    EXPECT_EQ(read_text(file()), existing);
    EXPECT_TRUE(messages.shown.empty());

    answer = AddAnswer::Yes;
    window->Btn_Save->click();
    EXPECT_EQ(saved().size(), 3u);
    EXPECT_EQ(saved()[0].Description, "old");

    answer = AddAnswer::No;
    window->Btn_Save->click();
    const MBusNetwork net = saved();
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[0].Node_ID_Primary, 1);
    EXPECT_EQ(net[1].Node_ID_Primary, 5);
    EXPECT_EQ(messages.shown.size(), 2u);
}

// Without a window-specific answer the question is an ordinary message:
// the handler answers it, Yes appends and No replaces.
TEST_F(ScanDecodeWindow, AddToFileQuestionGoesThroughTheMessageHandler) {
    const std::string existing =
        "<M-Bus_Network><Nodo Enable_Node=\"1\" ID_Primary=\"9\" ID_Secondary=\"1\" "
        "Descrizione=\"old\"/></M-Bus_Network><!--SW_VERSION = 1.207-->";
    struct Case {
        bool yes;
        std::size_t nodes;
    };
    for (const Case c : {Case{true, 3u}, Case{false, 2u}}) {
        SCOPED_TRACE(c.yes);
        write_text(file(), existing);
        wired_window();
        scan_to_end();
        messages.shown.clear();
        messages.answers = {c.yes};
        window->Btn_Save->click();
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_TRUE(messages.shown.front().yes_no);
        EXPECT_EQ(messages.shown.front().text,
                  "File XML already exists. Do you want to add to this file?");
        EXPECT_EQ(saved().size(), c.nodes);
        window.reset();
    }
}

TEST_F(ScanDecodeWindow, SilentGatewayBusyEngineAndClosingDuringAScan) {
    make(std::make_unique<VirtualScanDriver>(std::nullopt, std::nullopt));
    scan_to_end();
    EXPECT_EQ(
        messages.last().rfind("Error! Device Analyzer not found. The gateway at 192.168.2.205", 0),
        0u)
        << messages.last();
    EXPECT_EQ(window->style(), 1);

    messages.shown.clear();
    window->Btn_Start->click();
    window->Btn_Start->show();  // a second click while the scan runs
    window->Btn_StartClick();
    EXPECT_EQ(messages.last(), "Another Scan Operation in Progress. Try again when finish");
    EXPECT_TRUE(driver->engine().InScan());

    window->reject();
    EXPECT_FALSE(driver->engine().InScan());
    EXPECT_FALSE(driver->run_event);
    EXPECT_FALSE(window->Timer_Poll->isActive());

    // Nothing found: Save Conf. writes nothing and says nothing.
    window->show();
    scan_to_end();
    messages.shown.clear();
    window->Btn_Save->click();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(messages.shown.empty());
}

// Bytes of a hexadecimal text; spaces are ignored.
std::vector<std::uint8_t> bytes_of(const std::string& hex) {
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// A wired meter that answers with an application error is listed with it.
TEST_F(ScanDecodeWindow, WiredMeterAnsweringAnApplicationErrorShowsIt) {
    make(std::make_unique<VirtualScanDriver>(
        sim::parse_mbus_line("meter\nprimary 2\nid 22222222\ntelegram application-error 1\n")
            .meters,
        std::nullopt));
    scan_to_end();
    ASSERT_EQ(window->TV_Result->topLevelItemCount(), 1);
    QTreeWidgetItem* meter = window->TV_Result->topLevelItem(0);
    EXPECT_EQ(meter->text(0),
              "Primary Address = 2 - Secondary Address =  - Manufacturer = (0) - Version = 0 - "
              "Type = Other - Application Error = 1 (Unimplemented CI-field)");
    EXPECT_EQ(meter->childCount(), 0);
}

// A meter whose telegram is refused under its key (forged MAC) is marked in
// the grid; its next genuine telegram clears the mark.
TEST_F(ScanDecodeWindow, WirelessGridMarksAMeterWhoseTelegramFailsAuthentication) {
    wireless_window();
    window->RB_Wireless->setChecked(true);
    window->Btn_Start->click();
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    // Mode 7 of meter 12345678 behind the authentication layer (8-byte MAC).
    const std::string afl = "44 2D2C 78563412 01 07 8C 20 11 90 0F 002C 25 01000000 ";
    const std::string rest =
        " 7A 11 00 20 07 10 6540C9506F71E1AEFA090474A980CFF49F8BAF459ABC4AA2477EDFB09773829F";
    const auto telit = [](std::vector<std::uint8_t> frame) {  // L, then two trailing bytes
        frame.insert(frame.begin(), static_cast<std::uint8_t>(frame.size()));
        frame.push_back(0x00);
        frame.push_back(0x50);
        return frame;
    };
    const auto genuine = telit(bytes_of(afl + "2035EF1FC7734E47" + rest));
    const auto forged = telit(bytes_of(afl + "2035EF1FC7734E46" + rest));
    driver->engine().Answer_Received(genuine);
    driver->deliver();
    ASSERT_EQ(window->ASG_Meters->rowCount(), 1);
    const int lock_column = window->ASG_Meters->columnCount() - 1;
    EXPECT_TRUE(window->ASG_Meters->item(0, lock_column)->data(Qt::UserRole).toBool());
    const QBrush encrypted = window->ASG_Meters->item(0, 1)->background();

    const AesKey key = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                        0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    ASSERT_TRUE(driver->engine().Insert_Wireless_Key(0, key));
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    driver->engine().Answer_Received(genuine);
    driver->deliver();
    EXPECT_FALSE(window->ASG_Meters->item(0, lock_column)->data(Qt::UserRole).toBool());
    const QBrush readable = window->ASG_Meters->item(0, 1)->background();
    EXPECT_NE(readable, encrypted);
    EXPECT_TRUE(window->ASG_Meters->item(0, 1)->toolTip().isEmpty());

    for (int n = 1; n <= 2; ++n) {
        driver->engine().Answer_Received(forged);
        driver->deliver();
        for (int c = 0; c <= lock_column; ++c) {
            const QTableWidgetItem* item = window->ASG_Meters->item(0, c);
            EXPECT_EQ(item->toolTip(), QStringLiteral("authentication failed (%1)").arg(n)) << c;
            EXPECT_NE(item->background(), readable) << c;
            EXPECT_NE(item->background(), encrypted) << c;
        }
        // The values stay readable: the refused telegram replaced nothing.
        EXPECT_FALSE(window->ASG_Meters->item(0, lock_column)->data(Qt::UserRole).toBool());
    }
    driver->engine().Answer_Received(genuine);
    driver->deliver();
    EXPECT_EQ(window->ASG_Meters->item(0, 1)->background(), readable);
    EXPECT_TRUE(window->ASG_Meters->item(0, 1)->toolTip().isEmpty());
}

TEST_F(ScanDecodeWindow, WirelessGridDetailTreeKeyDialogAndSave) {
    wireless_window();
    window->RB_Wireless->setChecked(true);
    EXPECT_FALSE(window->CB_Baudrate->isVisible());
    EXPECT_TRUE(window->CB_Mode->isVisible());
    window->Btn_Start->click();
    EXPECT_EQ(window->style(), 4);
    EXPECT_EQ(window->ASG_Meters->rowCount(), 1);
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    driver->air();

    ASSERT_EQ(window->ASG_Meters->rowCount(), 2);
    auto cell = [&](int row, int column) { return window->ASG_Meters->item(row, column)->text(); };
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(0, 4), "11111111");
    EXPECT_EQ(cell(0, 3), "KAM(2C2D)");
    EXPECT_EQ(cell(0, 5), "1 (01)");
    EXPECT_EQ(cell(1, 6), "3 (03)");
    EXPECT_TRUE(cell(0, 2).startsWith("0x"));
    const int lock_column = window->ASG_Meters->columnCount() - 1;
    EXPECT_FALSE(window->ASG_Meters->item(0, lock_column)->data(Qt::UserRole).toBool());
    EXPECT_TRUE(window->ASG_Meters->item(1, lock_column)->data(Qt::UserRole).toBool());
    EXPECT_NE(window->ASG_Meters->item(0, 1)->background(),
              window->ASG_Meters->item(1, 1)->background());

    window->select_meter_row(1);
    EXPECT_TRUE(window->TV_Detail->topLevelItem(0)->text(0).endsWith(" - ENCRYPTED"));

    // The key dialog: refused texts keep it open, a good key reaches the engine.
    const auto key = sim::parse_wireless_meters(kRadio).meters[1].key;
    ASSERT_TRUE(key.has_value());
    QString good;
    for (std::uint8_t b : *key) good += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    good = good.toUpper();
    int runs = 0;
    window->run_key_dialog = [&](TFInsertKeyWireless& d) {
        ++runs;
        const struct {
            QString typed;
            const char* message;
        } refused[] = {
            {good.left(31), "Error!! The Key must contain 16 bytes (32 characters in HEX)"},
            {good.left(31) + "G", "Error!! Acceptable characters are from 0 to 9 and from A to F"},
        };
        for (const auto& r : refused) {
            d.E_Key->setText(r.typed);
            d.Btn_OKClick();
            EXPECT_EQ(messages.last(), r.message);
            EXPECT_NE(d.result(), QDialog::Accepted);
        }
        d.E_Key->setText(good);
        d.Btn_OKClick();
        return d.result() == QDialog::Accepted;
    };
    window->ASG_MetersDblClick(0, QPoint());  // readable: no dialog
    EXPECT_EQ(runs, 0);
    window->ASG_MetersDblClick(1, QPoint());
    EXPECT_EQ(runs, 1);
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    driver->air();
    EXPECT_FALSE(window->ASG_Meters->item(1, lock_column)->data(Qt::UserRole).toBool());

    // The detail tree of the readable meter; its check boxes write the flags.
    window->select_meter_row(0);
    ASSERT_EQ(window->TV_Detail->topLevelItemCount(), 1);
    QTreeWidgetItem* meter = window->TV_Detail->topLevelItem(0);
    EXPECT_EQ(meter->text(0),
              "Manufacturer = KAM - Address = 11111111 - Version = 1 - "
              "Device Type = Water");
    EXPECT_EQ(meter->checkState(0), Qt::Checked);
    ASSERT_EQ(meter->childCount(), 2);
    EXPECT_EQ(meter->child(0)->childCount(), 12);
    EXPECT_EQ(meter->child(1)->text(0), "Idle Filler");
    EXPECT_FALSE(meter->child(1)->flags() & Qt::ItemIsUserCheckable);
    meter->child(0)->setCheckState(0, Qt::Unchecked);
    {
        auto& list = driver->engine().Wireless_Meters();
        std::lock_guard lock(list.mutex());
        EXPECT_FALSE(list.meters()[0].List_Var[0].Enable);
    }

    window->Btn_Stop->click();
    driver->run_until();
    window->Timer_PollTimer();
    EXPECT_EQ(window->style(), 5);
    window->Btn_Save->click();
    const MBusNetwork net = saved();
    ASSERT_EQ(net.size(), 2u);
    EXPECT_FALSE(net[0].wired());
    EXPECT_EQ(net[0].wMBus_Add, "286331153");  // 0x11111111
    EXPECT_TRUE(net[0].Enable);
    ASSERT_EQ(net[0].Var_List.size(), 1u);  // the idle filler is not a value
    EXPECT_FALSE(net[0].Var_List[0].Enable);
    EXPECT_EQ(net[1].wMBus_En_Key, 1);
    EXPECT_EQ(net[1].wMBus_Key[0], "1");
    EXPECT_EQ(net[1].wMBus_Key[15], "17");
}

// A key the engine cannot take is said, never dropped in silence: here a
// second key while the module is still registering the first.
TEST_F(ScanDecodeWindow, AKeyTheRadioModuleCannotTakeNowIsSaid) {
    wireless_window();
    window->RB_Wireless->setChecked(true);
    window->Btn_Start->click();
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    driver->air();
    ASSERT_EQ(window->ASG_Meters->rowCount(), 2);
    window->run_key_dialog = [&](TFInsertKeyWireless& d) {
        d.E_Key->setText(QStringLiteral("000102030405060708090A0B0C0D0E0F"));
        d.Btn_OKClick();
        return d.result() == QDialog::Accepted;
    };
    messages.shown.clear();
    window->ASG_MetersDblClick(1, QPoint());
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_FALSE(driver->engine().Wireless_Listening());  // registering the key
    window->ASG_MetersDblClick(1, QPoint());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.last(),
              "The radio module cannot take this key now: it is not listening (another key is "
              "being registered, or the scan has ended) or its key table is full. The key was "
              "not kept and the meter stays unreadable; wait for \"Listening for radio "
              "telegrams\" and enter the key again.");
}

TEST(InsertKeyWireless, TypedLettersTurnUpperCaseAndTheKeyIsReadPairByPair) {
    Session session;
    session.info = &variant(10);
    MessageRecorder messages;
    TFInsertKeyWireless dialog(session);
    dialog.E_Key->setFocus();
    for (QChar c : QStringLiteral("00112233445566778899aabbccddeeff")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dialog.E_Key, &key);
    }
    EXPECT_EQ(dialog.E_Key->text(), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(dialog.E_Key->maxLength(), 32);
    dialog.Btn_OKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dialog.key()[0], 0x00);
    EXPECT_EQ(dialog.key()[1], 0x11);
    EXPECT_EQ(dialog.key()[15], 0xFF);
}

// The gateway address of a scan comes back at the next start; an address
// the configuration gives the gateway comes first, a damaged one is ignored.
TEST_F(ScanDecodeWindow, GatewayAddressIsRememberedAcrossStarts) {
    wired_window();
    for (std::size_t i = 0; i < window->E_IP.size(); ++i) {
        window->E_IP[i]->setFocus();
        window->E_IP[i]->selectAll();
        for (const QChar ch : QString::number(10 + int(i))) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, ch);
            QApplication::sendEvent(window->E_IP[i], &key);
        }
    }
    const QPointF at = window->Btn_Start->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, window->Btn_Start->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->Btn_Start, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, window->Btn_Start->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->Btn_Start, &release);
    driver->run_until();
    window->Timer_PollTimer();
    EXPECT_EQ(driver->opened_to, "10.11.12.13");
    EXPECT_EQ(session.settings.Scan_IP, "10.11.12.13");
    window.reset();
    const auto settings_file = dir / "Vireon.xml";
    ASSERT_TRUE(Save_Setting(session.settings, settings_file));

    struct Case {
        const char* name;
        std::string remembered;  // empty: the file as saved above
        bool pargen_keys;
        std::array<const char*, 4> shown;
    };
    const Case cases[] = {
        {"remembered", "", false, {"10", "11", "12", "13"}},
        {"configured first", "", true, {"172", "16", "0", "9"}},
        {"damaged", "10.300.1.1", false, {"192", "168", "2", "205"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(session.conf.files.FileName_ParGen);
        if (c.pargen_keys) {
            write_text(session.conf.files.FileName_ParGen,
                       "<Par_Gen><Modbus_TCP_Slave_IP1>172</Modbus_TCP_Slave_IP1>"
                       "<Modbus_TCP_Slave_IP2>16</Modbus_TCP_Slave_IP2>"
                       "<Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3>"
                       "<Modbus_TCP_Slave_IP4>9</Modbus_TCP_Slave_IP4></Par_Gen>");
        }
        // A new start reads the settings file.
        session.settings = read_settings(settings_file);
        if (!c.remembered.empty()) session.settings.Scan_IP = c.remembered;
        wired_window();
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(window->E_IP[i]->text(), c.shown[i]) << i;
        window.reset();
    }
}

}  // namespace
}  // namespace vireon
