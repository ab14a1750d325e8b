// The M-Bus Network window: wireless meter numbers and keys as printed,
// Cut After in frames, and OK keeping what was typed without MODIFY.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "core/session.h"
#include "gui/meter_bus.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::TFMeter_Bus;
using test::read_text;
using test::write_text;

// Real key events, as the user types them.
void key(QWidget* target, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void type(QWidget* target, const QString& text) {
    for (QChar c : text) key(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

const char* kValue = R"(<Variabile Enable="1" Desc="flow" Type="0" Fun_Field="0" Dim="2"/>)";

class MeterBusEdits : public ::testing::Test {
  protected:
    void SetUp() override {
        session.info = &variant(10);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
    }
    std::filesystem::path file() const { return session.conf.files.FileName_M_Bus; }
    TFMeter_Bus& show(const std::string& nodes) {
        write_text(file(), "<M-Bus_Network>" + nodes + "</M-Bus_Network>");
        window = std::make_unique<TFMeter_Bus>(session);
        window->show();
        return *window;
    }
    void retype(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        key(e, Qt::Key_Delete);
        type(e, text);
    }
    QString tree_label(std::size_t node) const {
        return window->tree_model()->node_index(node).data().toString();
    }

    test::TempDir dir;
    Session session;
    test::MessageRecorder messages;
    std::unique_ptr<TFMeter_Bus> window;
};

TEST_F(MeterBusEdits, WirelessNumbersAndKeysAsPrinted) {
    std::string keys;
    for (int i = 1; i <= 16; ++i)
        keys +=
            " wMBus_Key_" + std::to_string(i) + "=\"" + std::to_string(i == 1 ? 15 : 255) + "\"";
    show(R"(<Nodo MBus_Type="0" wMBus_ManID="11565" wMBus_Add="-1728053231" wMBus_Ver="1" )"
         R"(wMBus_DevType="7" wMBus_En_Key="1" )"
         R"(Descrizione="water")" +
         keys + ">" + kValue + "</Nodo>" +
         R"(<Nodo MBus_Type="0" wMBus_ManID="1" wMBus_Add="-1412567278" wMBus_Ver="1" )"
         R"(wMBus_DevType="7" Descrizione="odd">)" +
         kValue + "</Nodo>");
    EXPECT_EQ(tree_label(0), "wM-Bus Node - Address 99000011 - water");
    EXPECT_EQ(tree_label(1), "wM-Bus Node - Address ABCDEF12 - odd");
    window->select_node(0);
    EXPECT_EQ(window->E_wAddress->text(), "99000011");
    EXPECT_EQ(window->E_Key[0]->text(), "0F");
    EXPECT_EQ(window->E_Key[15]->text(), "FF");

    // Digits a meter number cannot hold are refused with what to type.
    const MBusNetwork before = window->network();
    retype(window->E_wAddress, "ABCDEF12");
    window->Btn_Add_Node->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.last(),
              "Error!! The meter number must be the digits printed on the meter: up to 8 digits "
              "from 0 to 9 (for example 55667788)");
    EXPECT_EQ(window->network(), before);

    // The number as printed, "1A" and "0x1b", and a whole key pasted into one box.
    retype(window->E_wAddress, "55667788");
    retype(window->E_Key[0], "1A");
    retype(window->E_Key[1], "0x1b");
    window->Btn_Add_Node->click();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.last();
    EXPECT_EQ(window->network()[0].wMBus_Add, "1432778632");
    EXPECT_EQ(window->network()[0].wMBus_Key[0], "26");
    EXPECT_EQ(window->network()[0].wMBus_Key[1], "27");
    EXPECT_EQ(tree_label(0), "wM-Bus Node - Address 55667788 - water");

    QApplication::clipboard()->setText("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
    window->E_Key[5]->setFocus();
    window->E_Key[5]->selectAll();
    key(window->E_Key[5], Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window->E_Key[0]->text(), "00");
    EXPECT_EQ(window->E_Key[5]->text(), "55");
    EXPECT_EQ(window->E_Key[15]->text(), "FF");
    window->Btn_Add_Node->click();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.last();

    // A scanned number that is no BCD is kept while the node is edited.
    window->select_node(1);
    EXPECT_EQ(window->E_wAddress->text(), "ABCDEF12");
    retype(window->E_Node_Description, "odd meter");
    window->Btn_Add_Node->click();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.last();

    window->Btn_OK->click();
    const std::string saved = read_text(file());
    EXPECT_NE(saved.find(R"(wMBus_Add="1432778632")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(wMBus_Key_1="0" wMBus_Key_2="17" wMBus_Key_3="34")"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find(R"(wMBus_Key_16="255")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(Descrizione="odd meter")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(wMBus_Add="-1412567278")"), std::string::npos) << saved;
}

TEST_F(MeterBusEdits, CutAfterListsTheFramesTheDeviceReads) {
    const std::pair<std::string, QString> cases[] = {
        {R"( Cut_After="0")", "1"},
        {R"( Cut_After="2")", "3"},  // what a scan with "Cut After 3" stores
        {R"( Cut_After="249")", "250"},
        {"", "250"},
    };
    for (const auto& [attribute, frames] : cases) {
        show("<Nodo ID_Primary=\"5\"" + attribute + ">" + kValue + "</Nodo>");
        window->select_node(0);
        EXPECT_EQ(window->CB_Cut_After->currentText(), frames) << attribute;
        window->Btn_OK->click();
        MBusNetwork saved;
        load_network(file(), saved);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(QString::number(saved[0].Cut_After + 1), frames) << attribute;
    }
}

// OK keeps a change typed into the selected node's or variable's fields
// without MODIFY; a change its check refuses keeps the window open.
// Cancel, Escape and the close button ask before fields typed into and not
// applied are dropped; with nothing typed they close at once.
TEST_F(MeterBusEdits, ClosingAsksAboutFieldsNotApplied) {
    show(R"(<Nodo ID_Primary="5" Descrizione="boiler">)" + std::string(kValue) + "</Nodo>");
    const std::string saved = read_text(file());
    window->select_node(0);
    window->Btn_Cancel->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(messages.shown.empty()) << messages.last();

    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Cancel", [&] { window->Btn_Cancel->click(); }},
        {"Escape", [&] { key(window.get(), Qt::Key_Escape); }},
        {"close button", [&] { window->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->show();
        window->select_variable(0, 0);
        retype(window->E_Var_Description, "return flow");
        messages.shown.clear();
        messages.answers = {false};
        c.close();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Discard the changes?"});
        EXPECT_EQ(window->E_Var_Description->text(), "return flow");
        messages.answers = {true};
        c.close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(read_text(file()), saved);
    }
}

TEST_F(MeterBusEdits, OkTakesTheEditOfTheSelection) {
    show(R"(<Nodo ID_Primary="5" Descrizione="boiler">)" + std::string(kValue) + "</Nodo>");
    window->select_node(0);
    retype(window->E_Node_Description, "boiler room");
    window->Btn_OK->click();
    EXPECT_TRUE(messages.shown.empty()) << messages.last();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_NE(read_text(file()).find(R"(Descrizione="boiler room")"), std::string::npos);

    window->show();
    window->select_variable(0, 0);
    retype(window->E_Var_Description, "return flow");
    window->Btn_OK->click();
    EXPECT_TRUE(messages.shown.empty()) << messages.last();
    EXPECT_NE(read_text(file()).find(R"(Desc="return flow")"), std::string::npos);

    window->show();
    window->select_node(0);
    retype(window->E_Primary, "300");
    const std::string before = read_text(file());
    window->Btn_OK->click();
    EXPECT_EQ(messages.last(), "Error!! Primary ID Node M-Bus must be between 0 and 255 ");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(read_text(file()), before);

    // Nothing typed: OK saves without a check of the fields.
    messages.shown.clear();
    window->select_node(0);
    window->Btn_OK->click();
    EXPECT_TRUE(messages.shown.empty()) << messages.last();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace vireon
