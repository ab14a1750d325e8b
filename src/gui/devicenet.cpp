#include "gui/devicenet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

TableWindowTexts network_texts() {
    TableWindowTexts t;
    t.title = 625;
    t.subtitle = 626;
    t.ok = 627;
    t.cancel = 628;
    t.delete_row = 629;
    t.insert_row = 630;
    t.delete_question = 640;
    return t;
}

void show_if(QWidget* parent, const std::optional<Message>& m, const TextTable& texts) {
    if (m) show_message(parent, *m, texts);
}

std::optional<Message> load_message(const TableLoad& loaded, const std::string& file) {
    if (!loaded.has_message()) return std::nullopt;
    return loaded.message(file);
}

void shape_view(TableView* view, const TableSchema& schema) {
    QHeaderView* header = view->horizontalHeader();
    for (int c = 0; c < schema.cols(); ++c) {
        header->resizeSection(c, schema.column(c).width);
        view->setColumnHidden(c, schema.column(c).hidden);
    }
    header->setStretchLastSection(true);
}

}  // namespace

// ---------------------------------------------------------------- network

TFDNet::TFDNet(Session& session, QWidget* parent)
    : TableWindow(session, QStringLiteral("TFDNet"), network_texts(), parent) {
    add_page(QStringLiteral("ASG_Net"));
    set_page_table(0, &network_.schema, &network_.grid);
    resize(609, 337);
    Set_Lang();
}

void TFDNet::FormShow() {
    const auto& file = session_.conf.files.FileName_DNETM_Net;
    const TableLoad loaded = network_.load(file);
    model(0)->cells_changed();
    show_if(this, load_message(loaded, file.filename().string()), session_.texts);
}

WriteResult TFDNet::save() {
    return network_.save(session_.conf.files.FileName_DNETM_Net,
                         session_.conf.files.FileName_DNETM_DefOff);
}

// ---------------------------------------------------------------- offsets

TFDefOffset::TFDefOffset(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    FormCreate();
}

TFDefOffset::~TFDefOffset() {
    // The views may still paint while the dialog is torn down.
    for (TableView* v : {ACG_DN_Slaves, ASG_ByteIN, ASG_ByteOUT}) {
        static_cast<TableModel*>(v->model())->set_table(nullptr, nullptr);
    }
}

void TFDefOffset::FormCreate() {
    setObjectName(QStringLiteral("TFDefOffset"));
    apply_window_style(this);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("P_Top"));
    auto* top_layout = new QVBoxLayout(top);
    top_layout->setContentsMargins(8, 4, 8, 4);
    top_layout->setSpacing(0);
    L_SW_Code = make_sw_code_label(top, session_.info->sw_code);
    L_Title = new QLabel(top);
    QFont bold = L_Title->font();
    bold.setBold(true);
    L_Title->setFont(bold);
    top_layout->addWidget(L_SW_Code);
    top_layout->addWidget(L_Title);

    auto make_view = [this](const char* name, const TableSchema& schema) {
        auto* view = new TableView(this);
        view->setObjectName(QString::fromLatin1(name));
        view->set_texts(&session_.texts);
        auto* model = new TableModel(view);
        view->setModel(model);
        model->set_table(&schema, nullptr);
        shape_view(view, schema);
        return view;
    };
    L_Select = new QLabel(this);
    ACG_DN_Slaves = make_view("ACG_DN_Slaves", data_.slave_schema);
    auto* slave_model = static_cast<TableModel*>(ACG_DN_Slaves->model());
    slave_model->set_table(&data_.slave_schema, &data_.slaves);
    shape_view(ACG_DN_Slaves, data_.slave_schema);
    // The slave grid only selects; the network window edits the slaves.
    ACG_DN_Slaves->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_DN_Slaves->setSelectionBehavior(QAbstractItemView::SelectRows);
    ACG_DN_Slaves->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ACG_DN_Slaves->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!updating_ && current.isValid()) ACG_DN_SlavesClick(current.row());
            });

    L_Position = new QLabel(this);
    L_None = new QLabel(this);
    PC_Bytes = new QTabWidget(this);
    PC_Bytes->setDocumentMode(true);
    ASG_ByteIN = make_view("ASG_ByteIN", dnet_byte_schema(true));
    ASG_ByteOUT = make_view("ASG_ByteOUT", dnet_byte_schema(false));
    PC_Bytes->addTab(ASG_ByteIN, QString());
    PC_Bytes->addTab(ASG_ByteOUT, QString());

    auto* bottom = new QWidget(this);
    auto* bottom_layout = new QHBoxLayout(bottom);
    bottom_layout->setContentsMargins(8, 6, 8, 6);
    Btn_OK = new QPushButton(bottom);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new QPushButton(bottom);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    for (QPushButton* b : {Btn_OK, Btn_Cancel}) {
        b->setMinimumSize(96, 28);
        b->setAutoDefault(false);
        bottom_layout->addWidget(b);
    }
    // Enter with no editor open presses OK, as in the table windows.
    Btn_OK->setDefault(true);
    // Long byte lists want room: the window resizes and maximises.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    bottom_layout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(top);
    for (QWidget* w : {static_cast<QWidget*>(L_Select), static_cast<QWidget*>(ACG_DN_Slaves),
                       static_cast<QWidget*>(L_Position), static_cast<QWidget*>(L_None)}) {
        layout->addWidget(w);
    }
    layout->addWidget(PC_Bytes, 1);
    layout->addWidget(bottom);
    for (QLabel* l : {L_Select, L_Position, L_None}) l->setContentsMargins(8, 0, 8, 0);
    ACG_DN_Slaves->setFixedHeight(160);

    connect(Btn_OK, &QPushButton::clicked, this, &TFDefOffset::bitbtn1Click);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFDefOffset::reject);
    resize(482, 610);
    Update_Slave_DN(-1);
    Set_Lang();
}

void TFDefOffset::apply_headers() {
    const TextTable& t = session_.texts;
    auto headers = [&t](const TableSchema& schema, Grid& grid, TableView* view) {
        for (int c = 0; c < schema.cols() && c < grid.cols(); ++c) {
            const int text = schema.column(c).header_text;
            grid.set(0, c, text >= 0 ? t[text] : std::string());
        }
        static_cast<TableModel*>(view->model())->headers_changed();
    };
    headers(data_.slave_schema, data_.slaves, ACG_DN_Slaves);
    headers(dnet_byte_schema(true), in_grid_, ASG_ByteIN);
    headers(dnet_byte_schema(false), out_grid_, ASG_ByteOUT);
}

void TFDefOffset::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[641]));
    L_Title->setText(qs(t[642]));
    Btn_OK->setText(qs(t[643]));
    Btn_Cancel->setText(qs(t[644]));
    PC_Bytes->setTabText(0, qs(t[645]));
    PC_Bytes->setTabText(1, qs(t[646]));
    L_Select->setText(qs(t[647]));
    L_Position->setText(qs(t[648]));
    L_None->setText(qs(t[649]));
    apply_headers();
}

void TFDefOffset::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        FormShow();
        place_.restore(*this, session_.settings);
    }
    QDialog::showEvent(event);
}

void TFDefOffset::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) place_.remember(*this, session_.settings);
    QDialog::hideEvent(event);
}

void TFDefOffset::FormShow() {
    const ConfigurationFiles& f = session_.conf.files;
    selected_ = -1;
    histories_.clear();
    const DNetOffsets::Loaded loaded = data_.load(f.FileName_DNETM_Net, f.FileName_DNETM_DefOff);
    auto* slave_model = static_cast<TableModel*>(ACG_DN_Slaves->model());
    updating_ = true;
    slave_model->set_table(&data_.slave_schema, &data_.slaves);
    const int slaves = int(data_.List_Slaves_DN.size());
    for (int r = 0; r < slave_model->rowCount(); ++r) ACG_DN_Slaves->setRowHidden(r, r >= slaves);
    updating_ = false;
    apply_headers();
    PC_Bytes->setCurrentIndex(0);
    Select_First();
    loaded_bytes_ = byte_grids();
    const TextTable& t = session_.texts;
    show_if(this, load_message(loaded.network, f.FileName_DNETM_Net.filename().string()), t);
    show_if(this, loaded.network_fault, t);
    show_if(this, load_message(loaded.offsets, f.FileName_DNETM_DefOff.filename().string()), t);
}

std::vector<Grid> TFDefOffset::byte_grids() const {
    std::vector<Grid> out;
    for (int s = 0; s < int(data_.List_Slaves_DN.size()); ++s) {
        out.push_back(data_.byte_grid(s, true));
        out.push_back(data_.byte_grid(s, false));
    }
    return out;
}

bool TFDefOffset::changed() {
    Save_Data_ByteIN_ByteOUT();
    const std::vector<Grid> now = byte_grids();
    if (now.size() != loaded_bytes_.size()) return true;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Grid& a = now[i];
        const Grid& b = loaded_bytes_[i];
        if (a.rows() != b.rows() || a.cols() != b.cols()) return true;
        for (int r = 1; r < a.rows(); ++r) {
            for (int c = 1; c < a.cols(); ++c) {
                if (a.cell(r, c) != b.cell(r, c)) return true;
            }
        }
    }
    return false;
}

void TFDefOffset::reject() {
    if (isVisible() && changed() &&
        !show_message(this, Message(1250, MessageKind::Confirmation), session_.texts, true)) {
        return;
    }
    QDialog::reject();
}

void TFDefOffset::Select_First() {
    Update_Slave_DN(data_.List_Slaves_DN.empty() ? -1 : 0);
    if (selected_ >= 0) {
        updating_ = true;
        ACG_DN_Slaves->setCurrentIndex(ACG_DN_Slaves->model()->index(0, dnet::ColId));
        updating_ = false;
    }
}

void TFDefOffset::select_slave(int slave) {
    ACG_DN_Slaves->setCurrentIndex(ACG_DN_Slaves->model()->index(slave, dnet::ColId));
}

void TFDefOffset::ACG_DN_SlavesClick(int slave) {
    if (slave == selected_ || slave < 0 || slave >= int(data_.List_Slaves_DN.size())) return;
    Save_Data_ByteIN_ByteOUT();
    Update_Slave_DN(slave);
}

void TFDefOffset::Save_Data_ByteIN_ByteOUT() {
    ASG_ByteIN->commit_edit();
    ASG_ByteOUT->commit_edit();
    if (selected_ < 0) return;
    data_.store_byte_grid(selected_, true, in_grid_);
    data_.store_byte_grid(selected_, false, out_grid_);
}

void TFDefOffset::Update_Slave_DN(int slave) {
    auto* in_model = static_cast<TableModel*>(ASG_ByteIN->model());
    auto* out_model = static_cast<TableModel*>(ASG_ByteOUT->model());
    // Each slave keeps its undo history while another slave is shown.
    if (selected_ >= 0) {
        histories_[selected_] = {in_model->take_history(), out_model->take_history()};
    }
    selected_ = slave;
    in_grid_ = slave >= 0 ? data_.byte_grid(slave, true) : Grid(1, 3);
    out_grid_ = slave >= 0 ? data_.byte_grid(slave, false) : Grid(1, 3);
    in_model->set_table(&dnet_byte_schema(true), &in_grid_);
    out_model->set_table(&dnet_byte_schema(false), &out_grid_);
    if (const auto kept = histories_.find(slave); kept != histories_.end()) {
        in_model->set_history(std::move(kept->second[0]));
        out_model->set_history(std::move(kept->second[1]));
        histories_.erase(kept);
    }
    apply_headers();
    ASG_ByteIN->scrollToTop();
    ASG_ByteOUT->scrollToTop();
}

void TFDefOffset::bitbtn1Click() {
    Save_Data_ByteIN_ByteOUT();
    if (const std::optional<Message> fault = data_.Check_Data()) {
        show_message(this, *fault, session_.texts);
        return;
    }
    const WriteResult written = data_.save(session_.conf.files.FileName_DNETM_DefOff);
    if (!written) {
        show_message(this, MessageKind::Error, qs(written.error));
        return;
    }
    accept();
}

}  // namespace vireon::gui
