// The Scan & Decode window on a laptop screen in every state, its option
// captions, the progress and the ending of a wired scan, and Save Conf.
// adding meters whose primary address the network already uses.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QValidator>

#include "core/session.h"
#include "gui/scan_decode.h"
#include "mbus/mbus_network.h"
#include "message_recorder.h"
#include "temp_dir.h"
#include "virtual_scan_driver.h"

namespace vireon {
namespace {

using gui::AddAnswer;
using gui::TFInsertKeyWireless;
using gui::TFScanDecode;
using test::MessageRecorder;
using test::TempDir;
using test::VirtualScanDriver;

constexpr const char* kLine = R"(
meter
primary 1
id 12345678
manufacturer KAM
medium 4
telegram 04 06 27 04 85 02 02 5A 12 01
meter
primary 5
id 87654321
manufacturer ZRI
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
)";

// 1366 x 768 less a taskbar and the window's title bar.
const QSize kRoom(1366, 768 - 48 - 32);

class ScanWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        session.info = &variant(10);
        std::filesystem::create_directories(dir / "Conf");
        session.conf.open(dir.path(), "Conf");
    }
    TFScanDecode& make(std::unique_ptr<VirtualScanDriver> d) {
        driver = d.get();
        window = std::make_unique<TFScanDecode>(session, nullptr, std::move(d));
        window->FileName_MBus = session.conf.files.FileName_M_Bus;
        window->show();
        return *window;
    }
    TFScanDecode& wired() {
        return make(std::make_unique<VirtualScanDriver>(sim::parse_mbus_line(kLine).meters,
                                                        sim::SimModule::Telit,
                                                        sim::parse_wireless_meters(kRadio).meters));
    }
    void italian() {
        session.texts.load_lng_bytes(
            test::read_text(std::filesystem::path(VIREON_SOURCE_DIR) / "data/Italiano.lng"));
        window->Set_Lang();
    }
    // Everything the window shows fits the room, and the window still does
    // at that size: no visible button or list ends outside it.
    void expect_fits(const std::string& state) {
        SCOPED_TRACE(state);
        QApplication::processEvents();
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(least.width(), kRoom.width());
        EXPECT_LE(least.height(), kRoom.height());
        EXPECT_GT(window->maximumHeight(), least.height());  // resizable
        window->resize(kRoom);
        window->layout()->activate();
        const QRect inside = window->rect();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window.get()) || w->isWindow()) continue;
            if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QAbstractItemView*>(w) &&
                !qobject_cast<QProgressBar*>(w))
                continue;
            const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(inside.contains(r)) << w->objectName().toStdString() << " at " << r.bottom()
                                            << " of " << inside.bottom();
        }
    }

    TempDir dir;
    Session session;
    MessageRecorder messages;
    VirtualScanDriver* driver = nullptr;
    std::unique_ptr<TFScanDecode> window;
};

TEST_F(ScanWindow, FitsALaptopScreenInEveryStateAndBothLanguages) {
    for (const bool in_italian : {false, true}) {
        SCOPED_TRACE(in_italian ? "Italiano" : "English");
        wired();
        if (in_italian) italian();
        expect_fits("idle");
        window->Btn_Start->click();
        driver->run_until([&] { return window->LB_Devices->count() >= 40; });
        EXPECT_EQ(window->style(), 2);
        expect_fits("scanning");
        // The newest line stays in view.
        const QListWidget* list = window->LB_Devices;
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        EXPECT_TRUE(list->viewport()->rect().intersects(last));
        window->Btn_Stop->click();  // both meters are found by now
        driver->run_until();
        window->Timer_PollTimer();
        ASSERT_EQ(window->TV_Result->topLevelItemCount(), 2);
        window->TV_Result->expandAll();
        expect_fits("scan done");
        window->Btn_New->click();
        expect_fits("after New Scan");
        window->RB_Wireless->setChecked(true);
        expect_fits("wireless idle");
        window->Btn_Start->click();
        driver->run_until([&] { return driver->engine().Wireless_Listening(); });
        driver->air();
        EXPECT_EQ(window->style(), 4);
        expect_fits("wireless scanning");
        window->Btn_Stop->click();
        driver->run_until();
        window->Timer_PollTimer();
        expect_fits("wireless done");
        window.reset();
    }
}

TEST_F(ScanWindow, OptionsHaveCaptionsAndTooltipsInBothLanguages) {
    wired();
    const struct {
        QAbstractButton* box;
        const char* english;
        const char* italian;
    } boxes[] = {
        {window->CB_Fix_C, "Fixed C field", "Campo C fisso"},
        {window->CB_BCD, "Read BCD values as integers", "Leggi i valori BCD come interi"},
        {window->CB_Remote, "Longer time-outs (slow meters, remote gateway)",
         "Time-out più lunghi (contatori lenti, gateway remoto)"},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(b.box->text(), QString::fromUtf8(b.english));
        EXPECT_FALSE(b.box->toolTip().trimmed().isEmpty()) << b.english;
    }
    EXPECT_TRUE(window->CB_Remote->toolTip().contains("10 seconds"));
    EXPECT_FALSE(window->CB_Fix_C_Value->toolTip().isEmpty());
    const QString english_tip = window->CB_BCD->toolTip();
    italian();
    for (const auto& b : boxes) EXPECT_EQ(b.box->text(), QString::fromUtf8(b.italian));
    EXPECT_NE(window->CB_BCD->toolTip(), english_tip);
}

TEST_F(ScanWindow, ProgressCountsAddressesAndMetersAndTheEndSaysHowItEnded) {
    wired();
    window->CB_Baudrate->setCurrentText("38400");
    window->Btn_Start->click();
    driver->run_until([&] { return window->LB_Devices->count() == 6; });
    EXPECT_EQ(window->PB_Progress->maximum(), 251);
    EXPECT_EQ(window->PB_Progress->value(), 6);
    const QString text = window->L_Progress_Text->text();
    EXPECT_TRUE(text.startsWith("Addresses done: 6/251 - meters found: 2 - elapsed: "))
        << text.toStdString();
    EXPECT_FALSE(text.endsWith("--:--")) << text.toStdString();
    driver->run_until();
    EXPECT_EQ(window->PB_Progress->value(), 251);
    window->Timer_PollTimer();
    EXPECT_EQ(window->L_Outcome->text(), "Scan complete.");

    // The same line where the meter at 5 now answers too late for 38400 bit/s:
    // the window names the address and suggests the longer time-outs.
    window->Btn_New->click();
    driver->analyzer.reset();
    auto slow = sim::parse_mbus_line(kLine).meters;
    slow[1].delay_ms = 900;
    driver->analyzer.emplace(slow);
    window->Btn_Start->click();
    driver->run_until();
    window->Timer_PollTimer();
    const QString outcome = window->L_Outcome->text();
    EXPECT_TRUE(outcome.contains("where an earlier scan found one: 5")) << outcome.toStdString();
    EXPECT_TRUE(outcome.contains("Longer time-outs")) << outcome.toStdString();

    // Stopped by the user: said, not shown as complete.
    window->Btn_New->click();
    window->Btn_Start->click();
    driver->run_until([&] { return window->LB_Devices->count() == 3; });
    window->Btn_Stop->click();
    driver->run_until();
    window->Timer_PollTimer();
    EXPECT_TRUE(window->L_Outcome->text().startsWith("Scan stopped by the user"));
}

// A scan that could not start names the gateway's address and the step that
// failed: the analyzer mode (wired), the configuration mode (wireless), or
// the radio module behind a gateway that answered.
TEST_F(ScanWindow, SilentGatewayIsNamedWithWhatToTry) {
    const struct {
        const char* name;
        bool wireless;
        bool gateway_answers;
        std::string said;
    } cases[] = {
        {"wired", false, false,
         "Error! Device Analyzer not found. The gateway at 192.168.2.77 did not enter the "
         "analyzer mode. Check that the gateway is on"},
        {"wireless", true, false,
         "Error! Device Analyzer not found. The gateway at 192.168.2.77 did not enter the "
         "configuration mode. Check that the gateway is on"},
        {"wireless, no radio module", true, true,
         "Error! Device Analyzer not found. The gateway at 192.168.2.77 answered, but its radio "
         "module did not. Check that the gateway has a wireless M-Bus module fitted and is "
         "powered; for a remote gateway tick the longer time-outs."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = std::make_unique<VirtualScanDriver>(
            std::nullopt, c.gateway_answers ? std::optional(sim::SimModule::Telit) : std::nullopt);
        d->radio_module_fitted = false;
        make(std::move(d));
        window->E_IP[3]->setText("77");
        window->RB_Wireless->setChecked(c.wireless);
        messages.shown.clear();
        window->Btn_Start->click();
        driver->run_until();
        window->Timer_PollTimer();
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string said = messages.last();
        EXPECT_EQ(said.substr(0, c.said.size()), c.said);
        EXPECT_EQ(said.find("  "), std::string::npos) << said;
        window.reset();
    }
}

TEST_F(ScanWindow, AddingMetersAtPrimaryAddressesTheNetworkUsesAsksToSkipThem) {
    const std::string existing =
        "<M-Bus_Network><Nodo Enable_Node=\"1\" ID_Primary=\"5\" ID_Secondary=\"1\" "
        "Descrizione=\"old\"/></M-Bus_Network>";
    test::write_text(session.conf.files.FileName_M_Bus, existing);
    wired();
    window->Btn_Start->click();
    driver->run_until();
    window->Timer_PollTimer();
    window->ask_add_to_file = [](const gui::ShownMessage&) { return AddAnswer::Yes; };
    std::vector<QString> asked;
    AddAnswer skip = AddAnswer::Cancel;
    window->ask_skip_collisions = [&](const gui::ShownMessage& m) {
        asked.push_back(m.text);
        return skip;
    };
    // Each node as "address on|off".
    auto saved_nodes = [&] {
        MBusNetwork net;
        EXPECT_FALSE(load_network(session.conf.files.FileName_M_Bus, net).stopped());
        std::vector<std::string> out;
        for (const TNodo& n : net)
            out.push_back(std::to_string(n.Node_ID_Primary) + (n.Enable ? " on" : " off"));
        return out;
    };
    const std::string saved =
        "Configuration saved! To do a new Scan press \"New Scan\" button otherwise press "
        "top-right \"X\" to close the page";
    const struct {
        AddAnswer answer;
        std::vector<std::string> nodes;
        std::string said;  // after the save
    } cases[] = {
        {AddAnswer::Cancel, {"5 on"}, ""},
        {AddAnswer::Yes, {"5 on", "1 on"}, saved},
        // The user's choice: all of them, the colliding ones disabled and named.
        {AddAnswer::No,
         {"5 on", "1 on", "1 off", "5 off"},
         saved + "\n\nAdded disabled (unticked), because the gateway cannot take them:\n"
                 "Meter 1 (primary address 1): its primary address is already used by node 2\n"
                 "Meter 2 (primary address 5): its primary address is already used by node 1"},
    };
    for (const auto& c : cases) {
        skip = c.answer;
        asked.clear();
        messages.shown.clear();
        window->Btn_SaveClick();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].startsWith(
            "These scanned meters use a primary address that the network already has: "))
            << asked[0].toStdString();
        EXPECT_TRUE(asked[0].endsWith(
            "\nSkip them? Yes: add only the others. No: add them all, the colliding ones "
            "disabled (unticked). Cancel: save nothing."))
            << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains("5 (87654321)"));
        EXPECT_EQ(asked[0].contains("1 (12345678)"), c.answer == AddAnswer::No)
            << "1 is in the network only after the first add";
        EXPECT_EQ(saved_nodes(), c.nodes);
        EXPECT_EQ(messages.shown.empty() ? std::string() : messages.last(), c.said);
    }
    const std::string xml = test::read_text(session.conf.files.FileName_M_Bus);
    EXPECT_NE(xml.find(R"(<Nodo Enable_Node="0" ID_Primary="5")"), std::string::npos) << xml;
}

// Meters of a secondary scan are stored by their secondary address: a
// primary address they share with the network is no collision, and nodes
// of the network addressed by secondary address hold no primary address.
TEST_F(ScanWindow, ASecondaryScanIsNotAskedAboutPrimaryAddresses) {
    test::write_text(session.conf.files.FileName_M_Bus,
                     "<M-Bus_Network><Nodo Enable_Node=\"1\" ID_Primary=\"5\" "
                     "ID_Secondary=\"1\"/></M-Bus_Network>");
    wired();
    window->RB_Secondary->setChecked(true);
    window->Btn_Start->click();
    driver->run_until();
    window->Timer_PollTimer();
    window->ask_add_to_file = [](const gui::ShownMessage&) { return AddAnswer::Yes; };
    int asked = 0;
    window->ask_skip_collisions = [&](const gui::ShownMessage&) {
        ++asked;
        return AddAnswer::Cancel;
    };
    window->Btn_SaveClick();
    EXPECT_EQ(asked, 0);
    MBusNetwork net;
    ASSERT_FALSE(load_network(session.conf.files.FileName_M_Bus, net).stopped());
    ASSERT_EQ(net.size(), 3u);
    for (const TNodo& n : net) EXPECT_TRUE(n.Enable);
    EXPECT_EQ(net[2].Node_ID_Type, 1);
}

// "Cut After" takes 1 to 250 telegrams, what the network keeps per meter;
// a value put into the box past the keyboard still reaches the scan and the
// file as 250.
TEST_F(ScanWindow, CutAfterIsBoundedByTheTelegramsTheNetworkKeeps) {
    wired();
    const QValidator* validator = window->E_Cut_After->validator();
    ASSERT_NE(validator, nullptr);
    const struct {
        const char* typed;
        bool acceptable;
    } cases[] = {{"1", true}, {"250", true}, {"251", false}, {"999", false}, {"0", false}};
    for (const auto& c : cases) {
        QString typed = QString::fromLatin1(c.typed);
        int at = int(typed.size());
        EXPECT_EQ(validator->validate(typed, at) == QValidator::Acceptable, c.acceptable)
            << c.typed;
    }
    window->E_Cut_After->setText(QStringLiteral("999"));
    window->Btn_Start->click();
    driver->run_until();
    window->Timer_PollTimer();
    EXPECT_EQ(driver->wired_settings.Cut_After, 250);
    window->Btn_SaveClick();
    MBusNetwork net;
    ASSERT_FALSE(load_network(session.conf.files.FileName_M_Bus, net).stopped());
    ASSERT_FALSE(net.empty());
    EXPECT_EQ(net[0].Cut_After, 249);  // 250 frames
}

// The same signal byte (0x50) through a Radiocrafts module: half decibels
// below 0 dBm.
TEST_F(ScanWindow, RadiocraftsSignalIsShownInDbm) {
    make(std::make_unique<VirtualScanDriver>(std::nullopt, sim::SimModule::Radiocrafts,
                                             sim::parse_wireless_meters(kRadio).meters));
    window->RB_Wireless->setChecked(true);
    window->Btn_Start->click();
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    driver->air();
    ASSERT_EQ(window->ASG_Meters->rowCount(), 1);
    EXPECT_EQ(window->ASG_Meters->item(0, 11)->text(), "-40 dBm");
}

TEST_F(ScanWindow, WirelessStatusHeadersFillersRssiAndAWrongKey) {
    const std::string radio = std::string(kRadio) + R"(
wmeter
id 22222222
manufacturer ELS
version 2
type 3
security mode5
key 0102030405060708090A0B0C0D0E0F11
records 0C 14 27 04 85 02 02 FD 17 00 00 2F 2F 2F 2F
)";
    make(std::make_unique<VirtualScanDriver>(std::nullopt, sim::SimModule::Telit,
                                             sim::parse_wireless_meters(radio).meters));
    window->RB_Wireless->setChecked(true);
    window->Btn_Start->click();
    // The module's set-up takes a while: the window says so.
    driver->run_until([&] { return driver->engine().Wireless_Step() == WirelessState::SetupWait; });
    window->Timer_PollTimer();
    EXPECT_EQ(window->L_Status->text(), "Setting up the radio module...");
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    window->Timer_PollTimer();
    EXPECT_EQ(window->L_Status->text(), "Listening for radio telegrams");
    driver->air();
    ASSERT_EQ(window->ASG_Meters->rowCount(), 2);

    // Every header is shown whole.
    QHeaderView* header = window->ASG_Meters->horizontalHeader();
    for (int c = 0; c < window->ASG_Meters->columnCount(); ++c) {
        const QString text = window->ASG_Meters->horizontalHeaderItem(c)->text();
        EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
    // The simulated module's signal byte 0x50, in dBm by the Telit reading.
    EXPECT_EQ(window->ASG_Meters->item(0, 11)->text(), "-82 dBm");
    EXPECT_EQ(window->ASG_Meters->item(1, 11)->text(), "-82 dBm");

    // A wrong key is registered, and the meter's next telegram is still
    // unreadable: said, not ignored.
    TFInsertKeyWireless* dialog = window->FInsertKey;
    EXPECT_EQ(dialog->windowTitle(), "Insert Key (HEX)");
    EXPECT_EQ(dialog->focusProxy(), dialog->E_Key);
    window->run_key_dialog = [](TFInsertKeyWireless& d) {
        d.E_Key->setText(QString(32, QLatin1Char('A')));
        d.Btn_OKClick();
        return d.result() == QDialog::Accepted;
    };
    window->ASG_MetersDblClick(1, QPoint());
    driver->run_until([&] { return driver->engine().Wireless_Step() == WirelessState::KeyWait; });
    window->Timer_PollTimer();
    EXPECT_EQ(window->L_Status->text(), "Registering the key in the radio module...");
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    driver->air();
    EXPECT_EQ(window->L_Status->text(), "Key refused: telegram still unreadable");
    window->Timer_PollTimer();  // stays said while listening
    EXPECT_EQ(window->L_Status->text(), "Key refused: telegram still unreadable");

    // The right key: the fillers at the end of the records are one line.
    window->run_key_dialog = [](TFInsertKeyWireless& d) {
        d.E_Key->setText(QStringLiteral("0102030405060708090A0B0C0D0E0F11"));
        d.Btn_OKClick();
        return d.result() == QDialog::Accepted;
    };
    window->ASG_MetersDblClick(1, QPoint());
    driver->run_until([&] { return driver->engine().Wireless_Listening(); });
    driver->air();
    window->select_meter_row(1);
    QTreeWidgetItem* meter = window->TV_Detail->topLevelItem(0);
    ASSERT_NE(meter, nullptr);
    EXPECT_FALSE(meter->text(0).endsWith("ENCRYPTED")) << meter->text(0).toStdString();
    std::vector<std::string> fillers;
    for (int i = 0; i < meter->childCount(); ++i) {
        const QString line = meter->child(i)->text(0);
        if (line.startsWith("Idle Filler")) fillers.push_back(line.toStdString());
    }
    // The two check bytes before the records; after them the four of the
    // telegram, the 15 that fill the second block and the one the simulated
    // meter sends after its encrypted blocks.
    EXPECT_EQ(fillers, (std::vector<std::string>{"Idle Filler x 2", "Idle Filler x 20"}));
}

}  // namespace
}  // namespace vireon
