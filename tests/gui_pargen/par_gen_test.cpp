// The "Set Communication" window, offscreen.
#include "gui/par_gen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "core/variants.h"
#include "gui/main_window.h"
#include "gui/ui_common.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon::gui {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

using Messages = test::MessageRecorder;

Session session_for(int code, const std::filesystem::path& dir) {
    Session s;
    s.info = &variant(code);
    s.conf.Conf_Name = "test";
    s.conf.Conf_Path = dir;
    s.conf.files = Set_Files(dir);
    return s;
}

struct Fixture {
    TempDir dir;
    Session session;
    Messages messages;
    TFParGen window;

    // `file`: the ParGen.xml to start with (none when empty).
    explicit Fixture(int code, const std::string& file = "")
        : session(session_for(code, dir.path())), window(session) {
        if (!file.empty()) write_text(path(), file);
        window.show();
    }
    ~Fixture() { window.hide(); }
    std::filesystem::path path() const { return dir / "ParGen.xml"; }

    template <class T>
    T* get(const char* name) {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(const char* name) { return get<QLineEdit>(name); }
    QComboBox* combo(const char* name) { return get<QComboBox>(name); }
    QCheckBox* check(const char* name) { return get<QCheckBox>(name); }

    // The shown boxes, top to bottom.
    std::vector<QGroupBox*> shown_boxes() {
        std::vector<QGroupBox*> boxes;
        for (QGroupBox* b : window.findChildren<QGroupBox*>()) {
            if (!b->isHidden()) boxes.push_back(b);
        }
        std::sort(boxes.begin(), boxes.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return boxes;
    }
    std::vector<std::string> shown_box_names() {
        std::vector<std::string> names;
        for (QGroupBox* b : shown_boxes()) names.push_back(b->objectName().toStdString());
        return names;
    }
};

std::string pargen(const std::string& body) {
    return "<Par_Gen>" + body + "</Par_Gen>";
}

TEST(ParGenWindow, ShowsTheBoxesOfEachVariantStacked) {
    const std::string eth = "GB_Modbus_TCP_Slave";
    const std::map<int, std::vector<std::string>> expected{
        {13, {"GB_KNX", "GB_EtherNetIP"}},
        {1, {"GB_KNX", "GB_Modbus_Master", eth}},
        {2, {"GB_KNX", "GB_Modbus_Slave", eth}},
        {3, {"GB_KNX", "GB_Modbus_TCP_Master"}},
        {4, {"GB_KNX", eth}},
        {5, {"GB_KNX", "GB_CAN", eth}},
        {6, {"GB_KNX", "GB_CANopen", eth}},
        {7, {"GB_KNX", "GB_DNET_Master", eth}},
        {8, {"GB_KNX", "GB_DNET_Slave", eth}},
        {9, {"GB_KNX", "GB_J1939", eth}},
        {10, {"GB_KNX", "GB_MBus_Options", "GB_MBus", "GB_wMBus", eth}},
        {11, {"GB_KNX", "GB_DMX", eth}},
        {12, {"GB_KNX", "GB_PROFINET"}},
        {14, {"GB_KNX", eth}},
        {15, {"GB_KNX", "GB_PROFINET"}},
        {25, {"GB_KNX", "GB_NMEA2000", eth}},
    };
    for (int code : valid_variant_codes()) {
        SCOPED_TRACE(code);
        Fixture f(code);
        EXPECT_EQ(f.shown_box_names(), expected.at(base_variant(code)));
        int top = 70;
        for (QGroupBox* b : f.shown_boxes()) {
            EXPECT_EQ(b->x(), 8);
            EXPECT_EQ(b->y(), top) << b->objectName().toStdString();
            EXPECT_GT(b->height(), 26);
            top = b->y() + b->height() + 6;
        }
        const int last_bottom = top - 6;
        EXPECT_EQ(f.window.Btn_OK->y(), last_bottom + 13);
        EXPECT_EQ(f.window.Btn_Cancel->y(), last_bottom + 13);
        // The caption column grows with the longest caption of the language.
        EXPECT_GE(f.window.width(), 312);
        for (QGroupBox* b : f.shown_boxes()) EXPECT_EQ(b->width(), f.window.width() - 16);
        EXPECT_EQ(f.window.height(), last_bottom + 54);
        EXPECT_TRUE(f.messages.shown.empty());
    }
}

TEST(ParGenWindow, VariantRowsAndCaptions) {
    Fixture v4(4), v5(5), v12(12), v14(14), v15(15);
    EXPECT_EQ(v4.window.group_box("GB_Modbus_TCP_Slave")->title(), " Modbus TCP Slave ");
    EXPECT_EQ(v5.window.group_box("GB_Modbus_TCP_Slave")->title(), " Ethernet ");
    EXPECT_EQ(v12.window.group_box("GB_PROFINET")->title(), " PROFINET ");
    EXPECT_EQ(v15.window.group_box("GB_PROFINET")->title(), " SNMP ");
    EXPECT_EQ(v4.window.windowTitle(), "Set Communication");

    EXPECT_FALSE(v4.edit("E_Port_Modbus_TCP_Slave")->isHidden());
    EXPECT_FALSE(v4.check("CB_Modbus_TCP_Slave_Diagnostic")->isHidden());
    EXPECT_TRUE(v5.edit("E_Port_Modbus_TCP_Slave")->isHidden());
    EXPECT_TRUE(v5.check("CB_Modbus_TCP_Slave_Diagnostic")->isHidden());

    for (const char* e : {"E_ID_Tun_KNX", "E_ID_Mana_KNX", "E_CTRL_Port_KNX", "E_TUN_Port_KNX",
                          "E_MANA_Port_KNX"}) {
        EXPECT_FALSE(v14.edit(e)->isHidden()) << e;
        EXPECT_TRUE(v12.edit(e)->isHidden()) << e;
    }
    EXPECT_FALSE(v12.edit("E_KNX_Delay_Packets")->isHidden());
    EXPECT_TRUE(v14.edit("E_KNX_Delay_Packets")->isHidden());
    // The delay is the KNX box's third row.
    EXPECT_GT(v12.edit("E_KNX_Delay_Packets")->y(), v12.edit("E_ID_DEV_KNX")->y());
    EXPECT_FALSE(v12.combo("CB_KNX_Type")->isEnabled());

    // SNMP: no port, byte counts or "On Command"; the name takes the port's place.
    for (const char* e : {"E_PORT", "E_NB_IN_PROFINET", "E_NB_OUT_PROFINET"}) {
        EXPECT_TRUE(v15.edit(e)->isHidden()) << e;
        EXPECT_FALSE(v12.edit(e)->isHidden()) << e;
    }
    EXPECT_TRUE(v15.check("CB_PROFINET_Enable_Command")->isHidden());
    EXPECT_EQ(v15.edit("E_Profinet_Name_Station")->y(), v12.edit("E_PORT")->y());
    EXPECT_LT(v15.window.group_box("GB_PROFINET")->height(),
              v12.window.group_box("GB_PROFINET")->height());
    EXPECT_EQ(v12.edit("E_Profinet_Name_Station")->maxLength(), 15);
}

TEST(ParGenWindow, LoadsTheFileIntoTheControls) {
    Fixture f(13,
              pargen("<KNX_TYPE>5</KNX_TYPE><KNX_ID_DEV> 1.1.9</KNX_ID_DEV>"
                     "<EtherNetIP_EN_GAT>1</EtherNetIP_EN_GAT><EtherNetIP_IP4>12</EtherNetIP_IP4>"
                     "<EtherNetIP_Port>502</EtherNetIP_Port>"));
    EXPECT_EQ(f.edit("E_ID_DEV_KNX")->text(), " 1.1.9");
    EXPECT_TRUE(f.check("CB_EtherNetIP_Gateway")->isChecked());
    EXPECT_EQ(f.edit("E_EtherNetIP_IP4")->text(), "12");
    EXPECT_EQ(f.edit("E_EtherNetIP_SM1")->text(), "255");
    EXPECT_EQ(f.edit("E_Port_EtherNetIP")->text(), "44818");
    EXPECT_FALSE(f.edit("E_Port_EtherNetIP")->isEnabled());
    EXPECT_EQ(f.combo("CB_KNX_Type")->currentIndex(), -1);
    EXPECT_FALSE(f.window.Is_Change);

    // The unknown type index survives a save; everything else is written as shown.
    f.window.Btn_OKClick();
    EXPECT_EQ(f.window.result(), QDialog::Accepted);
    const std::string saved = read_text(f.path());
    EXPECT_NE(saved.find("<KNX_TYPE>5</KNX_TYPE>"), std::string::npos);
    EXPECT_NE(saved.find("<KNX_ID_DEV> 1.1.9</KNX_ID_DEV>"), std::string::npos);
    EXPECT_NE(saved.find("<EtherNetIP_Port>44818</EtherNetIP_Port>"), std::string::npos);

    Fixture missing(25);
    EXPECT_EQ(missing.combo("CB_NMEA2000_Baudrate")->currentText(), "250K");
    Fixture without_key(25, pargen(""));
    EXPECT_EQ(without_key.combo("CB_NMEA2000_Baudrate")->currentText(), "500K");
    Fixture profinet(12, pargen("<PROFINET_PORT>1</PROFINET_PORT>"
                                "<PROFINET_NAME_STA>a-very-long-station-name</PROFINET_NAME_STA>"));
    EXPECT_EQ(profinet.edit("E_PORT")->text(), "34964");
    EXPECT_EQ(profinet.edit("E_Profinet_Name_Station")->text(), "a-very-long-station-name");
}

TEST(ParGenWindow, OkRefusesAnInvalidValueWithItsMessage) {
    Fixture f(13);
    f.edit("E_B_IN_EtherNetIP")->setText("497");
    f.window.Btn_OKClick();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.last(), "Error EtherNet/IP!! Number Byte Input must be between 0 and 496");
    EXPECT_EQ(f.messages.shown.back().kind, MessageKind::Error);
    EXPECT_FALSE(std::filesystem::exists(f.path()));
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(f.edit("E_B_IN_EtherNetIP")->text(), "497");

    // Numbers are read untrimmed.
    f.edit("E_B_IN_EtherNetIP")->setText("496");
    f.edit("E_EtherNetIP_IP1")->setText("192 ");
    f.window.Btn_OKClick();
    EXPECT_EQ(f.messages.last(), "Error EtherNet/IP!! IP Address 1 must be between 0 and 255");

    Fixture knx(13);
    knx.edit("E_ID_DEV_KNX")->setText("0.0.0");
    knx.window.Btn_OKClick();
    EXPECT_EQ(knx.messages.last(),
              "Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)");
}

TEST(ParGenWindow, OkSavesGatewayOctetsUncheckedWhileTheBoxIsOff) {
    Fixture f(13);
    f.edit("E_EtherNetIP_GAT1")->setText("300");
    f.edit("E_B_IN_EtherNetIP")->setText("496");
    f.edit("E_B_OUT_EtherNetIP")->setText("500");
    f.window.Btn_OKClick();
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_EQ(f.window.result(), QDialog::Accepted);
    EXPECT_FALSE(f.window.isVisible());
    const ParSet saved = load_pargen(f.path(), 13).values;
    EXPECT_EQ(saved.value("EtherNetIP_EN_GAT"), "0");
    EXPECT_EQ(saved.value("EtherNetIP_GAT1"), "300");
}

TEST(ParGenWindow, OnCommandFollowsTheOutputByteCount) {
    Fixture f(12);
    QLineEdit* out = f.edit("E_NB_OUT_PROFINET");
    QLineEdit* copy = f.edit("E_PROFINET_Enable_Command");
    QCheckBox* on = f.check("CB_PROFINET_Enable_Command");
    EXPECT_TRUE(copy->isReadOnly());
    out->setText("1000");
    EXPECT_EQ(copy->text(), "");
    on->click();
    EXPECT_EQ(copy->text(), "1000");
    EXPECT_TRUE(f.window.Is_Change);
    out->setText("1435");
    EXPECT_EQ(copy->text(), "1435");
    f.window.Btn_OKClick();
    EXPECT_EQ(f.messages.last(), "Error PROFINET!! Number Byte OUT must be between 1 and 1434");
    on->click();
    out->setText("7");
    EXPECT_EQ(copy->text(), "1435");

    // A file with the option on shows the copy at once.
    Fixture loaded(12, pargen("<PROFINET_EN_ON_COMMAND>1</PROFINET_EN_ON_COMMAND>"
                              "<PROFINET_NB_OUT>99</PROFINET_NB_OUT>"));
    EXPECT_EQ(loaded.edit("E_PROFINET_Enable_Command")->text(), "99");
}

TEST(ParGenWindow, MBusPresenceShowsAndHidesItsBoxes) {
    for (int code : {10, 1010}) {
        SCOPED_TRACE(code);
        Fixture f(code);
        QComboBox* wire = f.combo("CB_MBus_Options_Wire_Present");
        QComboBox* wireless = f.combo("CB_MBus_Options_Wireless_Present");
        EXPECT_EQ(wire->itemText(0), "Not Present");
        EXPECT_EQ(wire->itemText(1), "Present");
        const int full_height = f.window.height();

        wire->setCurrentIndex(0);
        EXPECT_EQ(f.shown_box_names(),
                  (std::vector<std::string>{"GB_KNX", "GB_MBus_Options", "GB_wMBus",
                                            "GB_Modbus_TCP_Slave"}));
        EXPECT_LT(f.window.height(), full_height);
        EXPECT_TRUE(f.messages.shown.empty());

        wireless->setCurrentIndex(0);
        EXPECT_EQ(f.messages.last(),
                  "Error M-Bus Options!! At least one M-Bus Port must be present (Wire and/or "
                  "Wireless)");
        EXPECT_EQ(wireless->currentIndex(), 1);
        EXPECT_EQ(wire->currentIndex(), 0);

        wireless->setCurrentIndex(0);  // refused again
        wire->setCurrentIndex(1);
        wireless->setCurrentIndex(0);
        EXPECT_EQ(f.shown_box_names(),
                  (std::vector<std::string>{"GB_KNX", "GB_MBus_Options", "GB_MBus",
                                            "GB_Modbus_TCP_Slave"}));
        // Wire set to "Not Present" while wireless already is: the wire returns.
        f.messages.shown.clear();
        wire->setCurrentIndex(0);
        EXPECT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(wire->currentIndex(), 1);
        EXPECT_EQ(f.window.values().value("MBus_Options_Wire_Present"), "1");
        EXPECT_EQ(f.window.values().value("MBus_Options_Wireless_Present"), "0");
    }
    // A file with both ports off loads without a message; OK then refuses it.
    Fixture f(10, pargen("<MBus_Options_Wire_Present>0</MBus_Options_Wire_Present>"
                         "<MBus_Options_Wireless_Present>0</MBus_Options_Wireless_Present>"));
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_EQ(f.shown_box_names(),
              (std::vector<std::string>{"GB_KNX", "GB_MBus_Options", "GB_Modbus_TCP_Slave"}));
    f.window.Btn_OKClick();
    EXPECT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.window.isVisible());
}

void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

TEST(ParGenWindow, DotMovesToTheNextOctet) {
    Fixture f(13);
    f.window.activateWindow();
    QLineEdit* ip1 = f.edit("E_EtherNetIP_IP1");
    ip1->clear();
    ip1->setFocus();
    type(ip1, "192.");
    EXPECT_EQ(ip1->text(), "192");
    EXPECT_EQ(f.window.focusWidget(), f.edit("E_EtherNetIP_IP2"));

    // IP4 goes on to SM1; the last gateway octet keeps the focus.
    QLineEdit* ip4 = f.edit("E_EtherNetIP_IP4");
    ip4->setFocus();
    type(ip4, ".");
    EXPECT_EQ(f.window.focusWidget(), f.edit("E_EtherNetIP_SM1"));
    QLineEdit* gat4 = f.edit("E_EtherNetIP_GAT4");
    gat4->setFocus();
    type(gat4, "5.");
    EXPECT_EQ(gat4->text(), "15");
    EXPECT_EQ(f.window.focusWidget(), gat4);

    // Other edits take the dot.
    QLineEdit* id = f.edit("E_ID_DEV_KNX");
    id->clear();
    id->setFocus();
    type(id, "1.1.5");
    EXPECT_EQ(id->text(), "1.1.5");
}

TEST(ParGenWindow, CancelAsksOnlyAfterAChange) {
    {
        Fixture f(13);
        f.window.Btn_CancelClick();
        EXPECT_TRUE(f.messages.shown.empty());
        EXPECT_EQ(f.window.result(), QDialog::Rejected);
        EXPECT_FALSE(f.window.isVisible());
    }
    Fixture f(13);
    f.edit("E_B_OUT_EtherNetIP")->setText("12");
    EXPECT_TRUE(f.window.Is_Change);
    f.messages.answer = false;
    f.window.Btn_CancelClick();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.last(), "Do you want to exit without saving changes?");
    EXPECT_TRUE(f.messages.shown.back().yes_no);
    EXPECT_TRUE(f.window.isVisible());
    f.messages.answer = true;
    f.window.Btn_CancelClick();
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_FALSE(std::filesystem::exists(f.path()));

    // Showing again reloads the file: the cancelled edit is gone.
    f.window.show();
    EXPECT_EQ(f.edit("E_B_OUT_EtherNetIP")->text(), "500");
    EXPECT_FALSE(f.window.Is_Change);
    f.check("CB_EtherNetIP_Gateway")->click();
    EXPECT_TRUE(f.window.Is_Change);
}

TEST(ParGenWindow, CollapseAndExpandRestackTheBoxes) {
    Fixture f(5);
    QGroupBox* knx = f.window.group_box("GB_KNX");
    QGroupBox* can = f.window.group_box("GB_CAN");
    const int knx_height = knx->height();
    const int can_top = can->y();
    auto* collapse = knx->findChild<QToolButton*>("Btn_GB_Collapse_GB_KNX");
    auto* expand = knx->findChild<QToolButton*>("Btn_GB_Expande_GB_KNX");
    ASSERT_TRUE(collapse && expand);
    EXPECT_EQ(collapse->toolTip(), "Collapse");
    EXPECT_EQ(expand->toolTip(), "Expand");
    EXPECT_TRUE(expand->isHidden());

    collapse->click();
    EXPECT_EQ(knx->height(), 26);
    EXPECT_EQ(can->y(), 70 + 26 + 6);
    EXPECT_TRUE(collapse->isHidden());
    EXPECT_FALSE(expand->isHidden());
    EXPECT_TRUE(f.edit("E_ID_DEV_KNX")->isHidden());

    // The state survives the next showing.
    f.window.hide();
    f.window.show();
    EXPECT_EQ(knx->height(), 26);

    expand->click();
    EXPECT_EQ(knx->height(), knx_height);
    EXPECT_EQ(can->y(), can_top);
    EXPECT_FALSE(f.edit("E_ID_DEV_KNX")->isHidden());
}

TEST(ParGenWindow, AFailedSaveKeepsTheWindowOpen) {
    Fixture f(13);
    f.edit("E_B_OUT_EtherNetIP")->setText("12");
    std::filesystem::remove_all(f.dir.path());
    f.window.Btn_OKClick();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_NE(f.messages.last().find("Cannot write"), std::string::npos) << f.messages.last();
    EXPECT_EQ(f.messages.shown.back().kind, MessageKind::Error);
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(f.edit("E_B_OUT_EtherNetIP")->text(), "12");
    std::filesystem::create_directories(f.dir.path());
}

TEST(ParGenWindow, AMalformedFileIsReportedAndReplacedOnlyByOk) {
    const std::string broken = "<Par_Gen><KNX_ID_DEV>2.2.2</KNX_ID_DEV>";
    Fixture f(13, broken);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_NE(f.messages.last().find("not well-formed"), std::string::npos) << f.messages.last();
    EXPECT_EQ(f.edit("E_ID_DEV_KNX")->text(), "1.1.200");
    f.window.Btn_CancelClick();
    EXPECT_EQ(read_text(f.path()), broken);

    f.window.show();
    f.window.Btn_OKClick();
    EXPECT_EQ(f.window.result(), QDialog::Accepted);
    EXPECT_EQ(load_pargen(f.path(), 13).status, XmlLoad::Ok);
}

TEST(ParGenWindow, SetLangFollowsTheTextTable) {
    Fixture f(10);
    f.session.texts.set(90, "Kommunikation");
    f.session.texts.set(94, " KNX-Seite ");
    f.session.texts.set(723, "Vorhanden");
    f.window.Set_Lang();
    EXPECT_EQ(f.window.windowTitle(), "Kommunikation");
    EXPECT_EQ(f.window.group_box("GB_KNX")->title(), " KNX-Seite ");
    EXPECT_EQ(f.combo("CB_MBus_Options_Wire_Present")->itemText(1), "Vorhanden");
    EXPECT_EQ(f.combo("CB_MBus_Options_Wire_Present")->currentIndex(), 1);
}

TEST(ParGenWindow, TheSetCommunicationStepOpensIt) {
    TempDir exe;
    Messages messages;
    Session session = Session::start(exe.path(), 13);
    ASSERT_FALSE(create_configuration(session.folders.Projects_Dir, "c1"));
    session.create("c1");
    write_text(session.conf.files.FileName_ParGen, pargen("<KNX_ID_DEV>1.2.3</KNX_ID_DEV>"));
    TFVireoneFirmWare main(session);
    auto* window = main.findChild<TFParGen*>();
    ASSERT_NE(window, nullptr);
    QString shown_id;
    QTimer::singleShot(0, window, [&] {
        shown_id = window->findChild<QLineEdit*>("E_ID_DEV_KNX")->text();
        window->Btn_CancelClick();
    });
    main.button("Btn_Prm_Gen")->click();
    EXPECT_EQ(shown_id, "1.2.3");
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace vireon::gui
