#include "gui/meter_bus.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

#include "core/numbers.h"
#include "gui/ui_common.h"
#include "mbus/meter_number.h"

namespace vireon::gui {
namespace {

QString text_of(const Session& s, int index) {
    return qs(s.texts[index]);
}

void set_caption(QWidget* w, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    }
}

std::string text(const QLineEdit* e) {
    return e->text().toStdString();
}

QComboBox* choice(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

QStringList captions(const std::vector<std::string_view>& list) {
    QStringList out;
    for (std::string_view s : list) out << qs(s);
    return out;
}

// A list index for a stored value; no selection when the list lacks it.
void select(QComboBox* c, int value) {
    c->setCurrentIndex(value >= 0 && value < c->count() ? value : -1);
}

int index_of(const QComboBox* c) {
    return std::max(0, c->currentIndex());
}

// Drop-down lists as wide as their longest caption.
void widen_popup(QComboBox* c) {
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
}

}  // namespace

// ---------------------------------------------------------------- New Node ID

TFNewIDNode::TFNewIDNode(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TFNewIDNode"));
    apply_window_style(this);
    const DialogFrame frame = make_dialog_frame(this, session_.info->sw_code, 330, 210);
    heading_ = frame.heading;
    label_ = frame.label;
    Btn_OK = frame.ok;
    Btn_Cancel = frame.cancel;
    RB_Primary = new QRadioButton(this);
    RB_Secondary = new QRadioButton(this);
    E_Primary = new QLineEdit(this);
    E_Secondary = new QLineEdit(this);
    RB_Primary->setGeometry(20, 100, 150, 22);
    E_Primary->setGeometry(180, 100, 120, 22);
    RB_Secondary->setGeometry(20, 130, 150, 22);
    E_Secondary->setGeometry(180, 130, 120, 22);
    connect(Btn_OK, &QPushButton::clicked, this, &TFNewIDNode::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Set_Lang();
}

void TFNewIDNode::Set_Lang() {
    setWindowTitle(text_of(session_, 849));
    heading_->setText(text_of(session_, 850));
    label_->setText(text_of(session_, 853));
    RB_Primary->setText(text_of(session_, 854));
    RB_Secondary->setText(text_of(session_, 855));
    Btn_OK->setText(text_of(session_, 851));
    Btn_Cancel->setText(text_of(session_, 852));
}

void TFNewIDNode::prepare(const MBusNetwork* network, const TNodo& copied) {
    network_ = network;
    (copied.by_secondary() ? RB_Secondary : RB_Primary)->setChecked(true);
    E_Primary->setText(QString::number(copied.Node_ID_Primary));
    E_Secondary->setText(QString::number(copied.Node_ID_Secondary));
}

void TFNewIDNode::Btn_OKClick() {
    static const MBusNetwork none;
    if (auto m = check_new_node_id(network_ ? *network_ : none, RB_Secondary->isChecked(),
                                   text(E_Primary), text(E_Secondary))) {
        show_message(this, *m, session_.texts);
        return;
    }
    accept();
}

// ---------------------------------------------------------------- the window

TFMeter_Bus::TFMeter_Bus(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    choose_import_file = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("XML File (*.xml)"));
    };
    run_new_id_dialog = [](TFNewIDNode& d) { return d.exec() == QDialog::Accepted; };
    FormCreate();
}

void TFMeter_Bus::FormCreate() {
    setObjectName(QStringLiteral("TFMeter_Bus"));
    apply_window_style(this);
    resize(1000, 640);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(make_sw_code_label(this, session_.info->sw_code));
    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    heading_->setFont(bold);
    top->addWidget(heading_, 1);
    outer->addLayout(top);

    auto* middle = new QHBoxLayout;
    model_ = new MBusTreeModel(this);
    TV_Network = new QTreeView(this);
    TV_Network->setObjectName(QStringLiteral("TV_Network"));
    TV_Network->setModel(model_);
    TV_Network->setHeaderHidden(true);
    TV_Network->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV_Network->setUniformRowHeights(true);
    TV_Network->setContextMenuPolicy(Qt::ActionsContextMenu);
    TV_Network->setMinimumWidth(300);
    middle->addWidget(TV_Network, 2);
    connect(TV_Network->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { selection_changed(); });
    connect(TV_Network, &QTreeView::clicked, this, [this] { selection_changed(); });

    MI_Copy_Variable = new QAction(this);
    MI_Paste_Variable = new QAction(this);
    MI_Copy_Node = new QAction(this);
    MI_Paste_Node = new QAction(this);
    MI_Delete_Items = new QAction(this);
    for (QAction* a :
         {MI_Copy_Variable, MI_Paste_Variable, MI_Copy_Node, MI_Paste_Node, MI_Delete_Items})
        TV_Network->addAction(a);
    connect(MI_Copy_Variable, &QAction::triggered, this, &TFMeter_Bus::Copy_VariableClick);
    connect(MI_Paste_Variable, &QAction::triggered, this, &TFMeter_Bus::Paste_VariableClick);
    connect(MI_Copy_Node, &QAction::triggered, this, &TFMeter_Bus::Copy_NodeClick);
    connect(MI_Paste_Node, &QAction::triggered, this, &TFMeter_Bus::Paste_NodeClick);
    connect(MI_Delete_Items, &QAction::triggered, this, &TFMeter_Bus::Delete_ItemsClick);

    PC_Pages = new QTabWidget(this);
    PC_Pages->addTab(build_nodes_page(), QString());
    PC_Pages->addTab(build_variables_page(), QString());
    middle->addWidget(PC_Pages, 3);
    outer->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    L_Bytes_Used = new QLabel(this);
    bottom->addWidget(L_Bytes_Used, 1);
    Btn_Import = new QPushButton(this);
    Btn_OK = new QPushButton(this);
    Btn_Cancel = new QPushButton(this);
    for (QPushButton* b : {Btn_Import, Btn_OK, Btn_Cancel}) {
        b->setStyleSheet(flat_button_style());
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    outer->addLayout(bottom);
    connect(Btn_OK, &QPushButton::clicked, this, &TFMeter_Bus::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFMeter_Bus::reject);
    connect(Btn_Import, &QPushButton::clicked, this, &TFMeter_Bus::Btn_ImportClick);

    FNewIDNode = new TFNewIDNode(session_, this);
    Set_Lang();
    update_node_panels();
    update_variable_fields();
}

QWidget* TFMeter_Bus::build_nodes_page() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* common = new QFormLayout;
    CB_Enable_Node = new QCheckBox(page);
    E_Node_Description = new QLineEdit(page);
    CB_MBus_Type = choice(page, {QStringLiteral("wM-Bus"), QStringLiteral("M-Bus on wires")});
    auto* l_desc = new QLabel(page);
    auto* l_type = new QLabel(page);
    common->addRow(CB_Enable_Node);
    common->addRow(l_desc, E_Node_Description);
    common->addRow(l_type, CB_MBus_Type);
    v->addLayout(common);
    captions_.insert(captions_.end(), {{CB_Enable_Node, 750}, {l_desc, 751}, {l_type, 802}});
    connect(CB_MBus_Type, &QComboBox::currentIndexChanged, this, [this] { update_node_panels(); });

    P_Wired = new QWidget(page);
    auto* g = new QGridLayout(P_Wired);
    g->setContentsMargins(0, 0, 0, 0);
    RB_Primary = new QRadioButton(P_Wired);
    RB_Secondary = new QRadioButton(P_Wired);
    RB_Primary->setChecked(true);
    E_Primary = new QLineEdit(QStringLiteral("1"), P_Wired);
    E_Secondary = new QLineEdit(QStringLiteral("1"), P_Wired);
    CB_Node_State = new QCheckBox(P_Wired);
    CB_Ident_Num = new QCheckBox(P_Wired);
    CB_Swap_Ident = choice(P_Wired, {QStringLiteral("None"), QStringLiteral("Type 1")});
    CB_BCDtoINT_IN = new QCheckBox(P_Wired);
    CB_Send_SND_NKE = new QCheckBox(P_Wired);
    CB_Reset_App = new QCheckBox(P_Wired);
    CB_Var_List_Type = choice(P_Wired, {QStringLiteral("By Type"), QStringLiteral("By Position")});
    CB_Cut_After = new QComboBox(P_Wired);
    auto* l_swap = new QLabel(P_Wired);
    auto* l_list = new QLabel(P_Wired);
    auto* l_cut = new QLabel(P_Wired);
    auto* l_frames = new QLabel(P_Wired);
    int r = 0;
    g->addWidget(RB_Primary, r, 0);
    g->addWidget(E_Primary, r++, 1);
    g->addWidget(RB_Secondary, r, 0);
    g->addWidget(E_Secondary, r++, 1);
    g->addWidget(CB_Node_State, r++, 0, 1, 2);
    g->addWidget(CB_Ident_Num, r++, 0, 1, 2);
    g->addWidget(l_swap, r, 0);
    g->addWidget(CB_Swap_Ident, r++, 1);
    g->addWidget(CB_BCDtoINT_IN, r++, 0, 1, 2);
    g->addWidget(CB_Send_SND_NKE, r++, 0, 1, 2);
    g->addWidget(CB_Reset_App, r++, 0, 1, 2);
    g->addWidget(l_list, r, 0);
    g->addWidget(CB_Var_List_Type, r++, 1);
    g->addWidget(l_cut, r, 0);
    auto* cut = new QHBoxLayout;
    cut->addWidget(CB_Cut_After);
    cut->addWidget(l_frames);
    g->addLayout(cut, r++, 1);
    captions_.insert(captions_.end(), {{RB_Primary, 752},
                                       {RB_Secondary, 753},
                                       {CB_Node_State, 754},
                                       {CB_Ident_Num, 755},
                                       {l_swap, 756},
                                       {CB_BCDtoINT_IN, 757},
                                       {CB_Send_SND_NKE, 758},
                                       {CB_Reset_App, 759},
                                       {l_list, 760},
                                       {l_cut, 761},
                                       {l_frames, 762}});
    v->addWidget(P_Wired);

    P_Wireless = new QWidget(page);
    auto* w = new QGridLayout(P_Wireless);
    w->setContentsMargins(0, 0, 0, 0);
    E_ManID = new QLineEdit(P_Wireless);
    E_wAddress = new QLineEdit(P_Wireless);
    E_Version = new QLineEdit(P_Wireless);
    E_DevType = new QLineEdit(P_Wireless);
    CB_Key_Enable = new QCheckBox(P_Wireless);
    auto* l_man = new QLabel(P_Wireless);
    auto* l_add = new QLabel(QStringLiteral("Address"), P_Wireless);
    auto* l_ver = new QLabel(P_Wireless);
    auto* l_dev = new QLabel(P_Wireless);
    r = 0;
    w->addWidget(l_man, r, 0);
    w->addWidget(E_ManID, r++, 1);
    w->addWidget(l_add, r, 0);
    w->addWidget(E_wAddress, r++, 1);
    w->addWidget(l_ver, r, 0);
    w->addWidget(E_Version, r++, 1);
    w->addWidget(l_dev, r, 0);
    w->addWidget(E_DevType, r++, 1);
    w->addWidget(CB_Key_Enable, r++, 0, 1, 2);
    auto* keys = new QGridLayout;
    for (int i = 0; i < 16; ++i) {
        auto* l = new QLabel(P_Wireless);
        E_Key[std::size_t(i)] = new QLineEdit(P_Wireless);
        E_Key[std::size_t(i)]->setMaximumWidth(60);
        keys->addWidget(l, i / 4, (i % 4) * 2);
        keys->addWidget(E_Key[std::size_t(i)], i / 4, (i % 4) * 2 + 1);
        captions_.push_back({l, 808 + i});
        // A whole key pasted into any box fills all sixteen.
        connect(E_Key[std::size_t(i)], &QLineEdit::textEdited, this, [this](const QString& t) {
            if (auto key = parse_whole_key(t.toStdString())) {
                for (std::size_t b = 0; b < 16; ++b)
                    E_Key[b]->setText(qs(key_byte_text((*key)[b])));
            }
        });
    }
    w->addLayout(keys, r++, 0, 1, 2);
    CB_wNode_State = new QCheckBox(P_Wireless);
    CB_wIdent_Num = new QCheckBox(P_Wireless);
    CB_wBCDtoINT_IN = new QCheckBox(P_Wireless);
    CB_wSwap_Ident = choice(P_Wireless, {QStringLiteral("None"), QStringLiteral("Type 1")});
    CB_wVar_List_Type =
        choice(P_Wireless, {QStringLiteral("By Type"), QStringLiteral("By Position")});
    auto* l_wswap = new QLabel(P_Wireless);
    auto* l_wlist = new QLabel(P_Wireless);
    w->addWidget(CB_wNode_State, r++, 0, 1, 2);
    w->addWidget(CB_wIdent_Num, r++, 0, 1, 2);
    w->addWidget(CB_wBCDtoINT_IN, r++, 0, 1, 2);
    w->addWidget(l_wswap, r, 0);
    w->addWidget(CB_wSwap_Ident, r++, 1);
    w->addWidget(l_wlist, r, 0);
    w->addWidget(CB_wVar_List_Type, r++, 1);
    captions_.insert(captions_.end(), {{l_man, 803},
                                       {l_ver, 805},
                                       {l_dev, 806},
                                       {CB_Key_Enable, 807},
                                       {CB_wNode_State, 824},
                                       {CB_wIdent_Num, 825},
                                       {CB_wBCDtoINT_IN, 826},
                                       {l_wswap, 827},
                                       {l_wlist, 828}});
    v->addWidget(P_Wireless);
    v->addStretch(1);
    Btn_Add_Node = new QPushButton(page);
    Btn_Add_Node->setAutoDefault(false);
    v->addWidget(Btn_Add_Node, 0, Qt::AlignRight);
    connect(Btn_Add_Node, &QPushButton::clicked, this, &TFMeter_Bus::Btn_Add_NodeClick);
    return page;
}

QWidget* TFMeter_Bus::build_variables_page() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    CB_Enable_Var = new QCheckBox(page);
    E_Var_Description = new QLineEdit(page);
    CB_Type_Of_Data = choice(page, captions(type_of_data_captions()));
    E_VIF_ASCII = new QLineEdit(page);
    CB_Function_Field =
        choice(page, {QStringLiteral("Instantaneous Value"), QStringLiteral("Minimun Value"),
                      QStringLiteral("Maximum Value"), QStringLiteral("Value During Error State")});
    CB_Dimension = choice(page, {"8", "16", "32", "64", "24", "48", "32 Real", "Variable Length"});
    E_Length = new QLineEdit(page);
    QStringList units;
    for (int i = 0; i <= 10; ++i) units << QString::number(i);
    CB_Unit = choice(page, units);
    E_Storage_Number = new QLineEdit(page);
    E_Tariff = new QLineEdit(page);
    CB_VIFE = choice(page, captions(vife_captions()));
    widen_popup(CB_Type_Of_Data);
    widen_popup(CB_VIFE);
    CB_BCDtoINT = new QCheckBox(page);
    CB_Conv_Float = new QCheckBox(QStringLiteral("Convert in Float"), page);
    CB_Force_Int32 = new QCheckBox(page);
    CB_TP_Mod_Regs = new QCheckBox(page);
    CB_Post_Operation = choice(page, captions(post_operation_captions()));
    E_Position = new QLineEdit(page);

    struct Field {
        int caption;
        QWidget* control;
        int kind;  // 0 both list types, 1 "By Type" only, 2 "By Position" only
    };
    const Field fields[] = {
        {766, E_Var_Description, 0}, {767, CB_Type_Of_Data, 1},   {768, E_VIF_ASCII, 1},
        {769, CB_Function_Field, 1}, {770, CB_Dimension, 0},      {771, E_Length, 0},
        {772, CB_Unit, 1},           {774, E_Storage_Number, 1},  {775, E_Tariff, 1},
        {776, CB_VIFE, 1},           {920, CB_Post_Operation, 0}, {780, E_Position, 2},
    };
    int r = 0;
    g->addWidget(CB_Enable_Var, r++, 0, 1, 2);
    captions_.push_back({CB_Enable_Var, 765});
    for (const Field& f : fields) {
        auto* l = new QLabel(page);
        captions_.push_back({l, f.caption});
        g->addWidget(l, r, 0);
        g->addWidget(f.control, r++, 1);
        if (f.kind == 1) by_type_only_.insert(by_type_only_.end(), {l, f.control});
        if (f.kind == 2) by_position_only_.insert(by_position_only_.end(), {l, f.control});
    }
    for (QCheckBox* c : {CB_BCDtoINT, CB_Conv_Float, CB_Force_Int32, CB_TP_Mod_Regs})
        g->addWidget(c, r++, 0, 1, 2);
    captions_.insert(captions_.end(),
                     {{CB_BCDtoINT, 777}, {CB_Force_Int32, 971}, {CB_TP_Mod_Regs, 779}});
    v->addLayout(g);
    v->addStretch(1);
    Btn_Add_Var = new QPushButton(page);
    Btn_Add_Var->setAutoDefault(false);
    v->addWidget(Btn_Add_Var, 0, Qt::AlignRight);
    connect(Btn_Add_Var, &QPushButton::clicked, this, &TFMeter_Bus::Btn_Add_VarClick);
    connect(CB_Type_Of_Data, &QComboBox::currentIndexChanged, this,
            [this] { update_variable_fields(); });
    connect(CB_Dimension, &QComboBox::currentIndexChanged, this,
            [this] { update_variable_fields(); });
    return page;
}

void TFMeter_Bus::Set_Lang() {
    setWindowTitle(text_of(session_, 743));
    heading_->setText(text_of(session_, 744));
    model_->set_root_label(text_of(session_, 744));
    for (const auto& [w, index] : captions_) set_caption(w, text_of(session_, index));
    PC_Pages->setTabText(0, text_of(session_, 748));
    PC_Pages->setTabText(1, text_of(session_, 749));
    Btn_OK->setText(text_of(session_, 745));
    Btn_Cancel->setText(text_of(session_, 746));
    Btn_Import->setText(text_of(session_, 747));
    MI_Copy_Variable->setText(QStringLiteral("Copy Variable"));
    MI_Paste_Variable->setText(QStringLiteral("Paste Variable"));
    MI_Copy_Node->setText(QStringLiteral("Copy Node"));
    MI_Paste_Node->setText(QStringLiteral("Paste Node"));
    MI_Delete_Items->setText(QStringLiteral("Delete Items"));
    E_wAddress->setToolTip(text_of(session_, 1646));
    for (QLineEdit* e : E_Key) e->setToolTip(text_of(session_, 1647));
    selection_changed();
    Aggiorna_Label();
    FNewIDNode->Set_Lang();
}

void TFMeter_Bus::showEvent(QShowEvent* event) {
    // A window restored from minimized keeps what the user did.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TFMeter_Bus::load_file() {
    MBusNetwork network;
    const NetworkLoad loaded = load_network(session_.conf.files.FileName_M_Bus, network);
    model_->reset(std::move(network));
    TV_Network->expand(model_->root_index());
    if (loaded.file == XmlLoad::Malformed) {
        show_message(this, MessageKind::Error, qs("M_Bus.xml: " + loaded.file_error));
    } else if (loaded.stopped()) {
        show_message(this, *loaded.stop, session_.texts);
    }
}

void TFMeter_Bus::FormShow() {
    if (CB_Cut_After->count() != 250) {
        CB_Cut_After->clear();
        for (int i = 1; i <= 250; ++i) CB_Cut_After->addItem(QString::number(i));
    }
    CB_Cut_After->setCurrentIndex(0);
    load_file();
    TV_Network->selectionModel()->clearCurrentIndex();
    TV_Network->clearSelection();
    selection_changed();
    MI_Paste_Variable->setEnabled(copied_variable_.has_value());
    MI_Paste_Node->setEnabled(copied_node_.has_value());
    Is_Change = false;
    Aggiorna_Label();
}

std::optional<std::size_t> TFMeter_Bus::selected_node() const {
    return model_->item(TV_Network->currentIndex()).node;
}

std::optional<std::size_t> TFMeter_Bus::selected_variable() const {
    return model_->item(TV_Network->currentIndex()).variable;
}

void TFMeter_Bus::select_none() {
    TV_Network->setCurrentIndex(model_->root_index());
    selection_changed();
}

void TFMeter_Bus::select_node(std::size_t node) {
    TV_Network->setCurrentIndex(model_->node_index(node));
    selection_changed();
}

void TFMeter_Bus::select_variable(std::size_t node, std::size_t variable) {
    TV_Network->setCurrentIndex(model_->variable_index(node, variable));
    selection_changed();
}

void TFMeter_Bus::selection_changed() {
    const auto node = selected_node();
    const auto variable = selected_variable();
    if (!node) {
        Btn_Add_Node->setText(text_of(session_, 763));
        Btn_Add_Var->setText(text_of(session_, 781));
        for (QCheckBox* c :
             {CB_Send_SND_NKE, CB_Reset_App, CB_Node_State, CB_Ident_Num, CB_BCDtoINT_IN})
            c->setChecked(false);
        CB_Enable_Node->setChecked(true);
    } else if (!variable) {
        Btn_Add_Node->setText(text_of(session_, 764));
        Btn_Add_Var->setText(text_of(session_, 781));
        show_node(network()[*node]);
        reset_variable_fields();
        PC_Pages->setCurrentIndex(0);
    } else {
        Btn_Add_Node->setText(text_of(session_, 763));
        Btn_Add_Var->setText(text_of(session_, 782));
        show_node(network()[*node]);
        show_variable(network()[*node].Var_List[*variable]);
        PC_Pages->setCurrentIndex(1);
    }
    update_node_panels();
    update_variable_fields();
    shown_state_ = page_state();
}

QStringList TFMeter_Bus::page_state() const {
    QStringList state;
    if (!selected_node()) return state;
    const QWidget* page = PC_Pages->widget(selected_variable() ? 1 : 0);
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<const QLineEdit*>(w)) {
            state << e->text();
        } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
            state << QString::number(c->currentIndex());
        } else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) {
            state << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    return state;
}

// OK saves what the user sees: fields of the selected node or variable that
// were changed without MODIFY are applied first, with the same checks.
bool TFMeter_Bus::take_pending_edit() {
    if (!selected_node() || page_state() == shown_state_) return true;
    return selected_variable() ? apply_variable_fields() : apply_node_fields();
}

void TFMeter_Bus::show_node(const TNodo& n) {
    CB_Enable_Node->setChecked(n.Enable);
    E_Node_Description->setText(qs(n.Description));
    select(CB_MBus_Type, n.MBus_Type);
    (n.by_secondary() ? RB_Secondary : RB_Primary)->setChecked(true);
    E_Primary->setText(QString::number(n.Node_ID_Primary));
    E_Secondary->setText(QString::number(n.Node_ID_Secondary));
    E_ManID->setText(qs(n.wMBus_ManID));
    E_wAddress->setText(qs(meter_number_of_stored(n.wMBus_Add)));
    E_Version->setText(qs(n.wMBus_Ver));
    E_DevType->setText(qs(n.wMBus_DevType));
    CB_Key_Enable->setChecked(n.wMBus_En_Key == 1);
    for (std::size_t i = 0; i < 16; ++i) E_Key[i]->setText(qs(key_byte_of_stored(n.wMBus_Key[i])));
    CB_Send_SND_NKE->setChecked(n.Send_SNK == 1);
    CB_Reset_App->setChecked(n.Reset_App == 1);
    select(CB_Cut_After, n.Cut_After);
    for (auto [state, ident, bcd, swap, list] :
         {std::tuple{CB_Node_State, CB_Ident_Num, CB_BCDtoINT_IN, CB_Swap_Ident, CB_Var_List_Type},
          std::tuple{CB_wNode_State, CB_wIdent_Num, CB_wBCDtoINT_IN, CB_wSwap_Ident,
                     CB_wVar_List_Type}}) {
        state->setChecked(n.Node_State == 1);
        ident->setChecked(n.Ident_Num == 1);
        bcd->setChecked(n.BCDtoINT_IN == 1);
        select(swap, n.Swap_Ident);
        select(list, n.Var_List_Type);
    }
}

void TFMeter_Bus::reset_variable_fields() {
    show_variable(TVariabile{});
}

void TFMeter_Bus::show_variable(const TVariabile& v) {
    CB_Enable_Var->setChecked(v.Enable);
    E_Var_Description->setText(qs(v.Description));
    select(CB_Type_Of_Data, v.Type_Of_Data);
    select(CB_Function_Field, v.Function_Field);
    select(CB_Dimension, v.Dimension);
    select(CB_Unit, v.Unita);
    E_Storage_Number->setText(QString::number(v.Storage_Number));
    E_Tariff->setText(QString::number(v.Tariff));
    select(CB_VIFE, v.VIFE);
    CB_BCDtoINT->setChecked(v.BCDtoINT);
    CB_Conv_Float->setChecked(v.Conv_Float);
    CB_Force_Int32->setChecked(v.Force_Int32);
    CB_TP_Mod_Regs->setChecked(v.TP_Mod_Regs);
    E_VIF_ASCII->setText(qs(v.VIF_ASCII));
    E_Length->setText(QString::number(v.Length));
    E_Position->setText(QString::number(v.Position));
    select(CB_Post_Operation, v.Post_Operation);
}

void TFMeter_Bus::update_node_panels() {
    const bool wired = CB_MBus_Type->currentIndex() != 0;
    P_Wired->setVisible(wired);
    P_Wireless->setVisible(!wired);
}

void TFMeter_Bus::update_variable_fields() {
    const auto node = selected_node();
    const bool by_position = node && network()[*node].Var_List_Type == 1;
    for (QWidget* w : by_type_only_) w->setVisible(!by_position);
    for (QWidget* w : by_position_only_) w->setVisible(by_position);
    E_VIF_ASCII->setEnabled(CB_Type_Of_Data->currentIndex() == 21);
    E_Length->setEnabled(CB_Dimension->currentIndex() == 7);
}

void TFMeter_Bus::Aggiorna_Label() {
    L_Bytes_Used->setText(text_of(session_, 800) + QString::number(bytes_used()));
}

bool TFMeter_Bus::message(int index, bool yes_no) {
    return show_message(this, yes_no ? MessageKind::Confirmation : MessageKind::Error,
                        text_of(session_, index), yes_no);
}

NodeForm TFMeter_Bus::node_form() const {
    NodeForm f;
    f.wired = CB_MBus_Type->currentIndex() != 0;
    f.by_secondary = RB_Secondary->isChecked();
    f.primary = text(E_Primary);
    f.secondary = text(E_Secondary);
    f.man_id = text(E_ManID);
    f.version = text(E_Version);
    f.device_type = text(E_DevType);
    f.address = text(E_wAddress);
    if (const auto node = selected_node(); node && !selected_variable()) {
        f.kept_address = meter_number_of_stored(network()[*node].wMBus_Add);
    }
    f.key_enable = CB_Key_Enable->isChecked();
    for (std::size_t i = 0; i < 16; ++i) f.keys[i] = text(E_Key[i]);
    return f;
}

TNodo TFMeter_Bus::node_from_fields(const TNodo& base) const {
    TNodo n = base;
    n.Enable = CB_Enable_Node->isChecked();
    n.Description = text(E_Node_Description);
    n.MBus_Type = std::uint8_t(index_of(CB_MBus_Type));
    n.Node_ID_Type = RB_Secondary->isChecked() ? 1 : 0;
    // Both addresses are kept, whichever the node is reached by; the
    // checks have made the chosen one a number.
    n.Node_ID_Primary = int_or(text(E_Primary), n.Node_ID_Primary);
    n.Node_ID_Secondary = int_or(text(E_Secondary), n.Node_ID_Secondary);
    n.Send_SNK = CB_Send_SND_NKE->isChecked() ? 1 : 0;
    n.Reset_App = CB_Reset_App->isChecked() ? 1 : 0;
    n.Cut_After = std::uint8_t(index_of(CB_Cut_After));
    n.wMBus_ManID = text(E_ManID);
    // The file keeps the number's field in decimal and each key byte in
    // decimal; what the node showed and was left alone stays as stored.
    const std::string address = text(E_wAddress);
    if (const auto field = parse_meter_number(address)) {
        n.wMBus_Add = stored_meter_text(*field);
    } else if (address != meter_number_of_stored(base.wMBus_Add)) {
        n.wMBus_Add = address;
    }
    n.wMBus_Ver = text(E_Version);
    n.wMBus_DevType = text(E_DevType);
    n.wMBus_En_Key = CB_Key_Enable->isChecked() ? 1 : 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::string typed = text(E_Key[i]);
        if (const auto byte = parse_key_byte(typed)) {
            n.wMBus_Key[i] = std::to_string(*byte);
        } else if (typed != key_byte_of_stored(base.wMBus_Key[i])) {
            n.wMBus_Key[i] = typed;
        }
    }
    const bool wired = n.MBus_Type == 1;
    n.Node_State = (wired ? CB_Node_State : CB_wNode_State)->isChecked() ? 1 : 0;
    n.Ident_Num = (wired ? CB_Ident_Num : CB_wIdent_Num)->isChecked() ? 1 : 0;
    n.BCDtoINT_IN = (wired ? CB_BCDtoINT_IN : CB_wBCDtoINT_IN)->isChecked() ? 1 : 0;
    n.Swap_Ident = index_of(wired ? CB_Swap_Ident : CB_wSwap_Ident);
    n.Var_List_Type = std::uint8_t(index_of(wired ? CB_Var_List_Type : CB_wVar_List_Type));
    return n;
}

TVariabile TFMeter_Bus::variable_from_fields() const {
    TVariabile v;
    v.Enable = CB_Enable_Var->isChecked();
    v.Description = text(E_Var_Description);
    v.Type_Of_Data = index_of(CB_Type_Of_Data);
    v.Function_Field = index_of(CB_Function_Field);
    v.Dimension = index_of(CB_Dimension);
    v.Unita = index_of(CB_Unit);
    v.Storage_Number = std::uint32_t(parse_int64(text(E_Storage_Number)).value_or(0));
    v.Tariff = int_or(text(E_Tariff), 0);
    v.VIFE = std::uint8_t(std::max(0, CB_VIFE->currentIndex()));
    v.BCDtoINT = CB_BCDtoINT->isChecked();
    v.Length = int_or(text(E_Length), 0);
    v.VIF_ASCII = text(E_VIF_ASCII);
    v.Conv_Float = CB_Conv_Float->isChecked();
    v.Force_Int32 = CB_Force_Int32->isChecked();
    v.TP_Mod_Regs = CB_TP_Mod_Regs->isChecked();
    v.Position = std::uint8_t(int_or(text(E_Position), 1));
    v.Post_Operation = std::uint8_t(index_of(CB_Post_Operation));
    return v;
}

void TFMeter_Bus::Btn_Add_NodeClick() {
    apply_node_fields();
}

bool TFMeter_Bus::apply_node_fields() {
    const auto node = selected_node();
    const bool modify = node && !selected_variable();
    if (auto m = check_node(network(), node_form(), modify ? node : std::nullopt)) {
        show_message(this, *m, session_.texts);
        return false;
    }
    if (modify) {
        model_->replace_node(*node, node_from_fields(network()[*node]));
    } else {
        model_->append_node(node_from_fields(TNodo{}));
        TV_Network->expand(model_->root_index());
    }
    Is_Change = true;
    update_variable_fields();
    Aggiorna_Label();
    shown_state_ = page_state();
    return true;
}

void TFMeter_Bus::Btn_Add_VarClick() {
    apply_variable_fields();
}

bool TFMeter_Bus::apply_variable_fields() {
    const auto node = selected_node();
    if (!node) return false;
    VariableForm f;
    f.storage_number = text(E_Storage_Number);
    f.tariff = text(E_Tariff);
    f.length = text(E_Length);
    f.position = text(E_Position);
    f.dimension = CB_Dimension->currentIndex();
    if (auto m = check_variable(f)) {
        show_message(this, *m, session_.texts);
        return false;
    }
    if (const auto variable = selected_variable()) {
        model_->replace_variable(*node, *variable, variable_from_fields());
    } else {
        model_->append_variable(*node, variable_from_fields());
    }
    Is_Change = true;
    Aggiorna_Label();
    shown_state_ = page_state();
    return true;
}

void TFMeter_Bus::Delete_ItemsClick() {
    const auto node = selected_node();
    const auto variable = selected_variable();
    if (!node) {
        if (message(790, true) && !network().empty()) {
            model_->remove_all_nodes();
            Is_Change = true;
        }
    } else if (!variable) {
        if (message(791, true)) {
            model_->remove_node(*node);
            Is_Change = true;
        }
    } else if (message(792, true)) {
        model_->remove_variable(*node, *variable);
        Is_Change = true;
    }
    selection_changed();
    Aggiorna_Label();
}

void TFMeter_Bus::Copy_VariableClick() {
    const auto node = selected_node();
    const auto variable = selected_variable();
    if (!node) {
        message(794);
        return;
    }
    if (!variable) {
        message(793);
        return;
    }
    copied_variable_ = network()[*node].Var_List[*variable];
    MI_Paste_Variable->setEnabled(true);
}

void TFMeter_Bus::Paste_VariableClick() {
    if (!copied_variable_) {
        message(796);
        return;
    }
    const auto node = selected_node();
    if (!node) {
        message(797);
        return;
    }
    model_->append_variable(*node, *copied_variable_);
    Is_Change = true;
    Aggiorna_Label();
}

void TFMeter_Bus::Copy_NodeClick() {
    const auto node = selected_node();
    if (!node) {
        message(795);
        return;
    }
    copied_node_ = network()[*node];
    MI_Paste_Node->setEnabled(true);
}

void TFMeter_Bus::Paste_NodeClick() {
    if (!copied_node_) return;
    FNewIDNode->prepare(&network(), *copied_node_);
    if (!run_new_id_dialog(*FNewIDNode)) return;
    TNodo n = *copied_node_;
    n.Node_ID_Type = FNewIDNode->RB_Secondary->isChecked() ? 1 : 0;
    n.Node_ID_Primary = int_or(text(FNewIDNode->E_Primary), n.Node_ID_Primary);
    n.Node_ID_Secondary = int_or(text(FNewIDNode->E_Secondary), n.Node_ID_Secondary);
    model_->append_node(std::move(n));
    TV_Network->expand(model_->root_index());
    Is_Change = true;
    Aggiorna_Label();
}

void TFMeter_Bus::Btn_OKClick() {
    if (!take_pending_edit()) return;
    if (auto m = check_byte_count(network())) {
        show_message(this, *m, session_.texts);
        return;
    }
    const WriteResult written =
        save_network(network(), session_.info->version_text, session_.conf.files.FileName_M_Bus);
    if (!written) {
        show_message(this, MessageKind::Error, qs(written.error));
        return;
    }
    model_->reset({});
    accept();
}

void TFMeter_Bus::reject() {
    // Cancel, Escape and the close button: neither applied changes nor
    // fields typed into and not yet applied are dropped in silence.
    const bool pending = selected_node() && page_state() != shown_state_;
    if (isVisible() && (Is_Change || pending) && !message(1250, true)) return;
    QDialog::reject();
}

void TFMeter_Bus::Btn_ImportClick() {
    const QString chosen = choose_import_file();
    if (chosen.isEmpty()) return;
    namespace fs = std::filesystem;
    const fs::path target = session_.conf.files.FileName_M_Bus;
    std::error_code ec;
    if (fs::exists(target, ec) && !message(799, true)) return;
    // The copy replaces the file whole; a failed copy leaves the old one.
    std::string bytes;
    if (!read_file(fs::path(chosen.toStdString()), bytes)) {
        show_message(this, MessageKind::Error, QStringLiteral("Cannot read ") + chosen);
        return;
    }
    if (const WriteResult w = write_file_atomic(target, bytes); !w) {
        show_message(this, MessageKind::Error, qs(w.error));
        return;
    }
    FormShow();
}

}  // namespace vireon::gui
