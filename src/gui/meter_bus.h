#pragma once
// "M-Bus Network": the meters (nodes) of the M-Bus products and the values
// read from each, stored in M_Bus.xml. A read-only tree on the left, the
// node and variable fields on two pages on the right.

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "core/session.h"
#include "gui/mbus_tree_model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;
class QWidget;

namespace vireon::gui {

// "New Node ID": the address of a pasted node.
class TFNewIDNode : public QDialog {
    Q_OBJECT
  public:
    TFNewIDNode(Session& session, QWidget* parent = nullptr);
    void Set_Lang();
    // Presets the dialog; `network` is checked on OK.
    void prepare(const MBusNetwork* network, const TNodo& copied);
    void Btn_OKClick();

    QRadioButton* RB_Primary = nullptr;
    QRadioButton* RB_Secondary = nullptr;
    QLineEdit* E_Primary = nullptr;
    QLineEdit* E_Secondary = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

  private:
    Session& session_;
    const MBusNetwork* network_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* label_ = nullptr;
};

class TFMeter_Bus : public QDialog {
    Q_OBJECT
  public:
    TFMeter_Bus(Session& session, QWidget* parent = nullptr);

    void Set_Lang();
    void FormShow();

    const MBusNetwork& network() const { return model_->network(); }
    MBusTreeModel* tree_model() const { return model_; }
    int bytes_used() const { return Calcola_Byte_Usati(network()); }
    bool changed() const { return Is_Change; }
    const std::optional<TNodo>& copied_node() const { return copied_node_; }
    const std::optional<TVariabile>& copied_variable() const { return copied_variable_; }

    // Selects the root (neither node nor variable), a node or a variable.
    void select_none();
    void select_node(std::size_t node);
    void select_variable(std::size_t node, std::size_t variable);

    void Btn_Add_NodeClick();
    void Btn_Add_VarClick();
    void Btn_OKClick();
    void Btn_ImportClick();
    void Delete_ItemsClick();
    void Copy_VariableClick();
    void Paste_VariableClick();
    void Copy_NodeClick();
    void Paste_NodeClick();

    // Replaced by tests: the open-file dialog of Import Network (empty: none
    // chosen) and the run of the New Node ID dialog (true: OK).
    std::function<QString()> choose_import_file;
    std::function<bool(TFNewIDNode&)> run_new_id_dialog;

    // Controls of the Nodes page.
    QCheckBox* CB_Enable_Node = nullptr;
    QLineEdit* E_Node_Description = nullptr;
    QComboBox* CB_MBus_Type = nullptr;
    QRadioButton* RB_Primary = nullptr;
    QRadioButton* RB_Secondary = nullptr;
    QLineEdit* E_Primary = nullptr;
    QLineEdit* E_Secondary = nullptr;
    QCheckBox* CB_Node_State = nullptr;
    QCheckBox* CB_Ident_Num = nullptr;
    QComboBox* CB_Swap_Ident = nullptr;
    QCheckBox* CB_BCDtoINT_IN = nullptr;
    QCheckBox* CB_Send_SND_NKE = nullptr;
    QCheckBox* CB_Reset_App = nullptr;
    QComboBox* CB_Var_List_Type = nullptr;
    QComboBox* CB_Cut_After = nullptr;
    QWidget* P_Wired = nullptr;
    QWidget* P_Wireless = nullptr;
    QLineEdit* E_ManID = nullptr;
    QLineEdit* E_wAddress = nullptr;
    QLineEdit* E_Version = nullptr;
    QLineEdit* E_DevType = nullptr;
    QCheckBox* CB_Key_Enable = nullptr;
    std::array<QLineEdit*, 16> E_Key{};
    QCheckBox* CB_wNode_State = nullptr;
    QCheckBox* CB_wIdent_Num = nullptr;
    QCheckBox* CB_wBCDtoINT_IN = nullptr;
    QComboBox* CB_wSwap_Ident = nullptr;
    QComboBox* CB_wVar_List_Type = nullptr;
    QPushButton* Btn_Add_Node = nullptr;

    // Controls of the Variables page.
    QCheckBox* CB_Enable_Var = nullptr;
    QLineEdit* E_Var_Description = nullptr;
    QComboBox* CB_Type_Of_Data = nullptr;
    QLineEdit* E_VIF_ASCII = nullptr;
    QComboBox* CB_Function_Field = nullptr;
    QComboBox* CB_Dimension = nullptr;
    QLineEdit* E_Length = nullptr;
    QComboBox* CB_Unit = nullptr;
    QLineEdit* E_Storage_Number = nullptr;
    QLineEdit* E_Tariff = nullptr;
    QComboBox* CB_VIFE = nullptr;
    QCheckBox* CB_BCDtoINT = nullptr;
    QCheckBox* CB_Conv_Float = nullptr;
    QCheckBox* CB_Force_Int32 = nullptr;
    QCheckBox* CB_TP_Mod_Regs = nullptr;
    QComboBox* CB_Post_Operation = nullptr;
    QLineEdit* E_Position = nullptr;
    QPushButton* Btn_Add_Var = nullptr;

    QTreeView* TV_Network = nullptr;
    QTabWidget* PC_Pages = nullptr;
    QLabel* L_Bytes_Used = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Import = nullptr;
    QAction* MI_Copy_Variable = nullptr;
    QAction* MI_Paste_Variable = nullptr;
    QAction* MI_Copy_Node = nullptr;
    QAction* MI_Paste_Node = nullptr;
    QAction* MI_Delete_Items = nullptr;
    TFNewIDNode* FNewIDNode = nullptr;

  public slots:
    // Cancel, Escape and the close box: asks before dropping changes.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    QWidget* build_nodes_page();
    QWidget* build_variables_page();
    void selection_changed();
    void show_node(const TNodo& n);
    void show_variable(const TVariabile& v);
    void reset_variable_fields();
    void update_node_panels();
    void update_variable_fields();
    // The node of the current selection (the node itself or a variable's).
    std::optional<std::size_t> selected_node() const;
    std::optional<std::size_t> selected_variable() const;
    NodeForm node_form() const;
    TNodo node_from_fields(const TNodo& base) const;
    TVariabile variable_from_fields() const;
    void Aggiorna_Label();
    // MODIFY NODE / ADD or MODIFY VARIABLE; false when a check refused it.
    bool apply_node_fields();
    bool apply_variable_fields();
    // What the page of the selection holds now, and whether it still holds
    // what the selection showed: a difference is an edit not yet applied.
    QStringList page_state() const;
    bool take_pending_edit();
    bool message(int text, bool yes_no = false);
    void load_file();

    Session& session_;
    MBusTreeModel* model_ = nullptr;
    std::optional<TNodo> copied_node_;
    std::optional<TVariabile> copied_variable_;
    bool Is_Change = false;
    QLabel* heading_ = nullptr;
    std::vector<std::pair<QWidget*, int>> captions_;  // control, text index
    std::vector<QWidget*> by_type_only_, by_position_only_;
    QStringList shown_state_;
};

}  // namespace vireon::gui
