// The M-Bus Network window driven through its fields, buttons and menu.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include "core/session.h"
#include "gui/meter_bus.h"
#include "message_recorder.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using gui::TFMeter_Bus;
using test::MessageRecorder;
using test::read_text;
using test::TempDir;
using test::write_text;

const std::string kTail = "<!--SW_VERSION = 1.207-->\n";

class MeterBusWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        session.info = &variant(10);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
    }
    std::filesystem::path file() const { return session.conf.files.FileName_M_Bus; }
    TFMeter_Bus& show() {
        if (!window) window = std::make_unique<TFMeter_Bus>(session);
        window->show();
        return *window;
    }
    TFMeter_Bus& reopen() {
        window->hide();
        return show();
    }
    QString label(const QModelIndex& i) const { return i.data().toString(); }
    void add_wired(const QString& address, bool secondary = false, const QString& desc = "") {
        window->select_none();
        window->CB_MBus_Type->setCurrentIndex(1);
        (secondary ? window->RB_Secondary : window->RB_Primary)->setChecked(true);
        (secondary ? window->E_Secondary : window->E_Primary)->setText(address);
        window->E_Node_Description->setText(desc);
        window->Btn_Add_Node->click();
    }
    void add_variable(std::size_t node, int dim, const QString& length = "0") {
        window->select_node(node);
        window->CB_Dimension->setCurrentIndex(dim);
        window->E_Length->setText(length);
        window->Btn_Add_Var->click();
    }

    TempDir dir;
    Session session;
    MessageRecorder messages;
    std::unique_ptr<TFMeter_Bus> window;
};

TEST_F(MeterBusWindow, MissingFileOpensEmptyAndOkWritesRootAndComment) {
    show();
    EXPECT_EQ(window->windowTitle(), "M-Bus Network");
    EXPECT_EQ(window->L_Bytes_Used->text(), "Bytes Used : 0");
    EXPECT_EQ(label(window->tree_model()->root_index()), "M-Bus Network");
    EXPECT_EQ(window->CB_Cut_After->count(), 250);
    EXPECT_EQ(window->CB_Cut_After->currentText(), "1");
    EXPECT_EQ(window->Btn_Add_Node->text(), "ADD NODE");
    window->Btn_OK->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(read_text(file()), "<M-Bus_Network />\n" + kTail);
}

TEST_F(MeterBusWindow, NodesAndVariablesAddedAndModifiedAreSaved) {
    show();
    add_wired("0x05", false, "boiler");
    ASSERT_TRUE(messages.shown.empty()) << messages.last();
    window->select_node(0);
    EXPECT_EQ(window->Btn_Add_Node->text(), "MODIFY NODE");
    EXPECT_EQ(window->PC_Pages->currentIndex(), 0);
    window->CB_Node_State->setChecked(true);
    window->CB_Cut_After->setCurrentIndex(9);
    window->Btn_Add_Node->click();  // modify
    add_variable(0, 2);
    add_variable(0, 7, "10");
    window->select_variable(0, 1);
    EXPECT_EQ(window->Btn_Add_Var->text(), "MODIFY VARIABLE");
    EXPECT_EQ(window->PC_Pages->currentIndex(), 1);
    EXPECT_EQ(window->E_Length->text(), "10");
    window->E_Var_Description->setText("volume");
    window->E_Storage_Number->setText("4294967295");
    window->CB_Force_Int32->setChecked(true);
    window->Btn_Add_Var->click();  // modify
    ASSERT_TRUE(messages.shown.empty()) << messages.last();

    const auto* m = window->tree_model();
    EXPECT_EQ(label(m->node_index(0)), "ID 5 - boiler");
    EXPECT_EQ(label(m->variable_index(0, 1)), "VAR - volume");
    EXPECT_EQ(window->L_Bytes_Used->text(), "Bytes Used : 9");  // 1 + 4 + 4
    EXPECT_TRUE(window->changed());
    window->Btn_OK->click();
    const std::string node_attrs =
        R"(Enable_Node="1" ID_Primary="5" ID_Secondary="1" Descrizione="boiler" )"
        R"(Send_SND_NKE="0" Reset_App="0" Node_State="1" Ident_Num="0" BCDtoINT_IN="0" )"
        R"(Swap_IN="0" Node_ID_Type="0" Var_List_Type="0" Cut_After="9" MBus_Type="1" )"
        R"(wMBus_ManID="" wMBus_Add="" wMBus_Ver="" wMBus_DevType="" wMBus_En_Key="0")";
    const std::string saved = read_text(file());
    EXPECT_NE(saved.find("<Nodo " + node_attrs), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<Variabile Enable="1" Desc="volume" Type="0" Fun_Field="0" Dim="7" )"
                         R"(Unit="0" StoNumber="4294967295" Tariff="0" VIFE="0" BCDtoINT="0" )"
                         R"(VIF_ASCII="" Length="10" Conv_Float="0" Force_Int32="1" )"
                         R"(TP_Mod_Regs="0" Position="1" Post_Operation="0" />)"),
              std::string::npos)
        << saved;

    // Shown again, the window reads back what it saved.
    show();
    ASSERT_EQ(window->network().size(), 1u);
    EXPECT_EQ(window->network()[0].Var_List.size(), 2u);
    EXPECT_FALSE(window->changed());
}

TEST_F(MeterBusWindow, ValidationMessagesKeepTheNetworkUnchanged) {
    show();
    struct Case {
        std::function<void()> fill;
        QPushButton* button;
        std::string message;
    };
    add_wired("5");
    add_variable(0, 0);
    ASSERT_TRUE(messages.shown.empty());
    const Case cases[] = {
        {[&] { add_wired("256"); }, nullptr,
         "Error!! Primary ID Node M-Bus must be between 0 and 255 "},
        {[&] { add_wired("100000000", true); }, nullptr,
         "Error!! Secondary ID Node M-Bus must be between 0 and 99999999 "},
        // The address is taken whatever the type the other node uses.
        {[&] { add_wired("5", true); }, nullptr, "Error!! ID Node is already used "},
        {[&] {
             window->select_none();
             window->CB_MBus_Type->setCurrentIndex(0);
             window->E_ManID->setText("1");
             window->E_wAddress->setText("12345678");
             window->E_Version->setText("1");
             window->E_DevType->setText("1");
             window->CB_Key_Enable->setChecked(true);
             for (auto* e : window->E_Key) e->setText("0");
             window->E_Key[6]->setText("256");
             window->Btn_Add_Node->click();
         },
         nullptr, "Error!! Key (Byte 7) must be between 0x00 and 0xFF"},
        {[&] {
             window->select_node(0);
             window->E_Storage_Number->setText("4294967296");
             window->Btn_Add_Var->click();
         },
         nullptr, "Error!! Storage Number must be between 0x00000000 and 0xFFFFFFFF "},
        {[&] {
             window->select_node(0);
             window->E_Position->setText("101");
             window->Btn_Add_Var->click();
         },
         nullptr, "Error!! Variable position must be between 1 and 100 "},
        {[&] {
             window->select_node(0);
             window->CB_Dimension->setCurrentIndex(7);
             window->E_Length->setText("192");
             window->Btn_Add_Var->click();
         },
         nullptr, "Error!! Length (Variable Len) must be between 0 and 191 "},
    };
    const MBusNetwork before = window->network();
    for (const Case& c : cases) {
        messages.shown.clear();
        c.fill();
        EXPECT_EQ(messages.last(), c.message);
        EXPECT_EQ(window->network(), before) << c.message;
    }
}

TEST_F(MeterBusWindow, CopyPasteAndDelete) {
    show();
    add_wired("5");
    add_variable(0, 2);
    // Copy Variable needs a variable.
    window->select_none();
    window->Copy_VariableClick();
    EXPECT_EQ(messages.last(), "Error! Select a Variable from a Node");
    window->select_node(0);
    window->Copy_VariableClick();
    EXPECT_EQ(messages.last(), "Error! Select a Variable");
    window->Paste_VariableClick();
    EXPECT_EQ(messages.last(), "Error! Copy a Variable before");
    window->select_variable(0, 0);
    window->Copy_VariableClick();
    window->Copy_NodeClick();
    EXPECT_TRUE(window->MI_Paste_Node->isEnabled());

    // Both copies survive closing and reopening the window.
    messages.answer = true;
    window->reject();
    reopen();
    EXPECT_TRUE(window->network().empty());  // nothing was saved
    EXPECT_TRUE(window->MI_Paste_Variable->isEnabled());
    add_wired("5");
    window->select_none();
    window->Paste_VariableClick();
    EXPECT_EQ(messages.last(), "Error! Select a Node where copy the Variable");
    window->select_node(0);
    window->Paste_VariableClick();
    EXPECT_EQ(window->network()[0].Var_List.size(), 1u);

    // Paste Node asks for the address; the pair (address, type) must be free.
    int dialog_runs = 0;
    window->run_new_id_dialog = [&](gui::TFNewIDNode& d) {
        ++dialog_runs;
        EXPECT_TRUE(d.RB_Primary->isChecked());
        EXPECT_EQ(d.E_Primary->text(), "5");
        d.Btn_OKClick();  // primary 5 is taken
        EXPECT_EQ(messages.last(), "Error!! ID Node is already used ");
        d.RB_Secondary->setChecked(true);
        d.E_Secondary->setText("5");
        messages.shown.clear();
        d.Btn_OKClick();
        EXPECT_TRUE(messages.shown.empty());
        return d.result() == QDialog::Accepted;
    };
    window->Paste_NodeClick();
    EXPECT_EQ(dialog_runs, 1);
    ASSERT_EQ(window->network().size(), 2u);
    EXPECT_EQ(window->network()[1].address(), 5);
    EXPECT_EQ(window->network()[1].Node_ID_Type, 1);
    EXPECT_EQ(window->network()[1].Var_List.size(), 1u);
    EXPECT_EQ(label(window->tree_model()->node_index(1)), "ID 5 - ");
    window->run_new_id_dialog = [](gui::TFNewIDNode&) { return false; };
    window->Paste_NodeClick();  // Cancel pastes nothing
    EXPECT_EQ(window->network().size(), 2u);

    // Delete Items by selection, each after its question.
    window->select_variable(1, 0);
    messages.answers = {false};
    window->Delete_ItemsClick();
    EXPECT_EQ(messages.last(), "Are you sure you want to delete this Variable?");
    EXPECT_EQ(window->network()[1].Var_List.size(), 1u);
    window->select_variable(1, 0);
    window->Delete_ItemsClick();
    EXPECT_TRUE(window->network()[1].Var_List.empty());
    window->select_node(0);
    window->Delete_ItemsClick();
    EXPECT_EQ(messages.last(), "Are you sure you want to delete this Node?");
    ASSERT_EQ(window->network().size(), 1u);
    EXPECT_EQ(window->network()[0].Node_ID_Type, 1);  // the pasted node is left
    window->select_none();
    window->Delete_ItemsClick();
    EXPECT_EQ(messages.last(), "Are you sure you want to delete all Nodes?");
    EXPECT_TRUE(window->network().empty());
    EXPECT_EQ(window->tree_model()->rowCount(window->tree_model()->root_index()), 0);
    EXPECT_EQ(window->L_Bytes_Used->text(), "Bytes Used : 0");
}

TEST_F(MeterBusWindow, OkRefusedFrom1440BytesAndCancelAsks) {
    std::string nodes;
    // Seven nodes of 191 + 4 bytes and one of 68 + 4: 1437 bytes.
    for (int i = 0; i < 8; ++i) {
        nodes += "<Nodo ID_Primary=\"" + std::to_string(i) +
                 "\" Ident_Num=\"1\"><Variabile Enable=\"1\" Type=\"0\" Fun_Field=\"0\" "
                 "Dim=\"7\" Length=\"" +
                 std::string(i < 7 ? "191" : "68") + "\"/></Nodo>";
    }
    write_text(file(), "<M-Bus_Network>" + nodes + "</M-Bus_Network>");
    show();
    EXPECT_EQ(window->bytes_used(), 1437);
    add_variable(7, 1);  // 1439
    window->Btn_OK->click();
    EXPECT_TRUE(messages.shown.empty()) << messages.last();
    EXPECT_EQ(window->result(), QDialog::Accepted);

    show();
    add_variable(7, 0);  // 1440
    EXPECT_EQ(window->L_Bytes_Used->text(), "Bytes Used : 1440");
    window->Btn_OK->click();
    EXPECT_EQ(messages.last(), "Error!! Bytes Used for the configuration are more of 1439");
    EXPECT_TRUE(window->isVisible());
    messages.answers = {false};
    window->Btn_Cancel->click();
    EXPECT_EQ(messages.last(), "Discard the changes?");
    EXPECT_TRUE(window->isVisible());
    window->Btn_Cancel->click();
    EXPECT_FALSE(window->isVisible());
    MBusNetwork saved;
    load_network(file(), saved);
    EXPECT_EQ(Calcola_Byte_Usati(saved), 1439);
}

TEST_F(MeterBusWindow, FieldsFollowTheListTypeAndTheMBusType) {
    write_text(file(), R"(<N><Nodo Var_List_Type="1"><Variabile Enable="1" Type="21" )"
                       R"(Fun_Field="0" Dim="7" Length="3"/></Nodo><Nodo MBus_Type="0" )"
                       R"(wMBus_Add="305419896" Descrizione="water"/></N>)");
    show();
    window->select_variable(0, 0);
    EXPECT_TRUE(window->E_Position->isVisibleTo(window.get()));
    EXPECT_FALSE(window->CB_Type_Of_Data->isVisibleTo(window.get()));
    EXPECT_TRUE(window->E_Length->isEnabled());
    EXPECT_TRUE(window->E_VIF_ASCII->isEnabled());
    window->select_node(1);
    EXPECT_EQ(label(window->tree_model()->node_index(1)), "wM-Bus Node - Address 12345678 - water");
    EXPECT_TRUE(window->P_Wireless->isVisibleTo(window.get()));
    EXPECT_FALSE(window->P_Wired->isVisibleTo(window.get()));
    EXPECT_FALSE(window->E_Position->isVisibleTo(window.get()));
    EXPECT_EQ(window->CB_VIFE->count(), 123);
}

TEST_F(MeterBusWindow, LoadStopsAtAnUnreadableValueAndImportReplacesTheFile) {
    write_text(file(), R"(<N><Nodo ID_Primary="3"><Variabile Enable="1" Type="1" Fun_Field="0" )"
                       R"(Dim="2"/><Variabile Type="1" Fun_Field="0"/></Nodo><Nodo/></N>)");
    show();
    EXPECT_EQ(messages.last(), "Node 1, variable 2: the attribute Dim is missing.");
    ASSERT_EQ(window->network().size(), 1u);
    EXPECT_EQ(window->network()[0].Var_List.size(), 1u);

    const auto other = dir / "other.xml";
    write_text(other, R"(<M-Bus_Network><Nodo ID_Primary="9"/></M-Bus_Network>)");
    window->choose_import_file = [&] { return QString::fromStdString(other.string()); };
    messages.answers = {false};
    window->Btn_ImportClick();
    EXPECT_EQ(messages.last(), "Do you really want to overwrite the existing M-Bus Network?");
    EXPECT_EQ(window->network().size(), 1u);
    EXPECT_EQ(window->network()[0].Node_ID_Primary, 3);
    window->Btn_ImportClick();
    ASSERT_EQ(window->network().size(), 1u);
    EXPECT_EQ(window->network()[0].Node_ID_Primary, 9);
    EXPECT_EQ(read_text(file()), read_text(other));
}

}  // namespace
}  // namespace vireon
