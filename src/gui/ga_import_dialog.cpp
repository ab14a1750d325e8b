#include "gui/ga_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

enum TreeColumn { ColName, ColAddress, ColType, ColRow };
constexpr int kEntryRole = Qt::UserRole + 1;  // index into the export's addresses

OpenDialogHandler& open_handler() {
    static OpenDialogHandler h;
    return h;
}
ImportDialogHandler& import_handler() {
    static ImportDialogHandler h;
    return h;
}

}  // namespace

void set_open_dialog_handler(OpenDialogHandler handler) {
    open_handler() = std::move(handler);
}
QString ask_open_path(QWidget* parent, const QString& caption, const QString& filter) {
    if (open_handler()) return open_handler()(caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
void set_import_dialog_handler(ImportDialogHandler handler) {
    import_handler() = std::move(handler);
}
bool run_import_dialog(TFImportGroupAddresses& dialog) {
    if (import_handler()) return import_handler()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

TFImportGroupAddresses::TFImportGroupAddresses(Session& session, const KnxAccessTable& table,
                                               const GroupAddressExport& exported, QWidget* parent)
    : QDialog(parent), session_(session), table_(table), exported_(exported) {
    setObjectName(QStringLiteral("TFImportGroupAddresses"));
    apply_window_style(this);
    resize(760, 560);

    TV_Addresses = new QTreeWidget(this);
    TV_Addresses->setObjectName(QStringLiteral("TV_Addresses"));
    TV_Addresses->setColumnCount(4);
    TV_Addresses->header()->resizeSection(ColName, 300);
    TV_Addresses->header()->resizeSection(ColAddress, 90);
    TV_Addresses->header()->resizeSection(ColType, 110);

    E_StartPosition = new QSpinBox(this);
    E_StartPosition->setObjectName(QStringLiteral("E_StartPosition"));
    E_StartPosition->setRange(0, std::max(table.sizes.Max_Num_Byte - 1, 0));
    CB_AfterLastRow = new QCheckBox(this);
    CB_AfterLastRow->setObjectName(QStringLiteral("CB_AfterLastRow"));
    CB_Direction = new QComboBox(this);
    CB_Direction->setObjectName(QStringLiteral("CB_Direction"));
    CB_Direction->addItems({QStringLiteral("Write"), QStringLiteral("Read")});
    CB_Direction->setEnabled(import_has_direction(table.variant, table.sizes));
    if (!CB_Direction->isEnabled()) CB_Direction->setCurrentIndex(1);

    M_Notes = new QPlainTextEdit(this);
    M_Notes->setObjectName(QStringLiteral("M_Notes"));
    M_Notes->setReadOnly(true);
    M_Notes->setMaximumHeight(110);

    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setDefault(true);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));

    auto* options = new QFormLayout;
    auto* start = new QHBoxLayout;
    start->addWidget(E_StartPosition);
    start->addWidget(CB_AfterLastRow);
    start->addStretch(1);
    options->addRow(qs(session_.texts[ga_text::StartPosition]), start);
    options->addRow(qs(session_.texts[ga_text::Direction]), CB_Direction);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Btn_OK);
    buttons->addStretch(1);
    buttons->addWidget(Btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(make_sw_code_label(this, session.info->sw_code));
    layout->addWidget(TV_Addresses, 1);
    layout->addLayout(options);
    layout->addWidget(M_Notes);
    layout->addLayout(buttons);

    Set_Lang();
    fill_tree();
    connect(TV_Addresses, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_) replan();
    });
    connect(E_StartPosition, &QSpinBox::valueChanged, this, [this] { replan(); });
    connect(CB_AfterLastRow, &QCheckBox::toggled, this, [this](bool after) {
        E_StartPosition->setEnabled(!after);
        replan();
    });
    connect(CB_Direction, &QComboBox::currentIndexChanged, this, [this] { replan(); });
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    replan();
}

void TFImportGroupAddresses::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[ga_text::Import]));
    TV_Addresses->setHeaderLabels(
        {qs(t[ga_text::Name]), qs(t[ga_text::Address]), qs(t[ga_text::Type]), qs(t[ga_text::Row])});
    CB_AfterLastRow->setText(qs(t[ga_text::AfterLastRow]));
    Btn_OK->setText(qs(t[170]));
    Btn_Cancel->setText(qs(t[171]));
}

QTreeWidgetItem* TFImportGroupAddresses::group_item(int range) {
    // Iterative: ranges may nest a thousand deep.
    std::vector<int> missing;
    for (int r = range; r >= 0 && !range_items_[std::size_t(r)];
         r = exported_.ranges[std::size_t(r)].parent) {
        missing.push_back(r);
        if (exported_.ranges[std::size_t(r)].parent >= r) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const int parent_range = exported_.ranges[std::size_t(*it)].parent;
        QTreeWidgetItem* parent = parent_range >= 0 && parent_range < *it
                                      ? range_items_[std::size_t(parent_range)]
                                      : nullptr;
        range_items_[std::size_t(*it)] = new_group(parent, exported_.ranges[std::size_t(*it)].name);
    }
    return range_items_[std::size_t(range)];
}

QTreeWidgetItem* TFImportGroupAddresses::new_group(QTreeWidgetItem* parent,
                                                   const std::string& name) {
    auto* group = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV_Addresses);
    group->setText(ColName, qs(name));
    group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    group->setCheckState(ColName, Qt::Checked);
    group->setExpanded(true);
    return group;
}

void TFImportGroupAddresses::fill_tree() {
    filling_ = true;
    // Addresses the export puts in no range are shown under their main and
    // middle group numbers.
    std::map<int, QTreeWidgetItem*> number_groups;
    range_items_.assign(exported_.ranges.size(), nullptr);
    const auto& all = exported_.addresses;
    items_.assign(all.size(), nullptr);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const GroupAddressEntry& e = all[i];
        QTreeWidgetItem* parent = nullptr;
        if (e.group >= 0 && std::size_t(e.group) < exported_.ranges.size()) {
            parent = group_item(e.group);
        } else {
            const int main = e.value / 2048, middle = (e.value / 256) % 8;
            QTreeWidgetItem*& main_item = number_groups[-1 - main];
            if (!main_item) main_item = new_group(nullptr, std::to_string(main));
            QTreeWidgetItem*& middle_item = number_groups[main * 8 + middle];
            if (!middle_item)
                middle_item =
                    new_group(main_item, std::to_string(main) + "/" + std::to_string(middle));
            parent = middle_item;
        }
        auto* item = new QTreeWidgetItem(parent);
        item->setText(ColName, qs(e.name));
        item->setText(ColAddress, qs(e.address));
        item->setText(ColType, qs(e.dpt));
        item->setData(ColName, kEntryRole, qulonglong(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ColName, Qt::Checked);
        items_[i] = item;
    }
    filling_ = false;
}

void TFImportGroupAddresses::set_all_checked(bool checked) {
    filling_ = true;
    for (QTreeWidgetItem* item : items_)
        item->setCheckState(ColName, checked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    replan();
}

bool TFImportGroupAddresses::set_checked(const std::string& address, bool checked) {
    for (QTreeWidgetItem* item : items_) {
        if (item->text(ColAddress) == qs(address)) {
            item->setCheckState(ColName, checked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

void TFImportGroupAddresses::replan() {
    chosen_.clear();
    std::vector<QTreeWidgetItem*> chosen_items;
    for (QTreeWidgetItem* item : items_) {
        if (item->checkState(ColName) != Qt::Checked) continue;
        chosen_.push_back(exported_.addresses[item->data(ColName, kEntryRole).toULongLong()]);
        chosen_items.push_back(item);
    }
    ImportOptions options;
    options.start_position = E_StartPosition->value();
    options.after_last_row = CB_AfterLastRow->isChecked();
    options.direction = CB_Direction->currentText().toStdString();
    plan_ = plan_import(table_, chosen_, options);

    filling_ = true;
    for (QTreeWidgetItem* item : items_) item->setText(ColRow, QString());
    for (const ImportPlan::NewRow& row : plan_.rows) {
        const auto& c = row.cells;
        QString text = QString::number(row.row);
        if (!row.needs_completion) {
            text += QStringLiteral(": %1 %2, %3 %4, %5 %6")
                        .arg(qs(session_.texts[203]), qs(c[knx::Position]), qs(session_.texts[204]),
                             qs(c[knx::BitMode]), qs(session_.texts[205]), qs(c[knx::Length]));
        }
        chosen_items[row.entry]->setText(ColRow, text);
    }
    filling_ = false;

    QStringList notes;
    for (const Message& m : exported_.problems) notes << qs(m.render(session_.texts));
    for (const Message& m : plan_.notes) notes << qs(m.render(session_.texts));
    M_Notes->setPlainText(notes.join(QLatin1Char('\n')));
    Btn_OK->setEnabled(!plan_.rows.empty());
}

}  // namespace vireon::gui
