#include "gui/table_model.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "core/numbers.h"
#include "gui/ui_common.h"

namespace vireon::gui {

// ---------------------------------------------------------------- model

void TableModel::set_table(const TableSchema* schema, Grid* grid) {
    beginResetModel();
    schema_ = schema;
    grid_ = grid;
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !grid_ ? 0 : grid_->rows() - 1;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !grid_ ? 0 : grid_->cols();
}

CellKind TableModel::kind(int col) const {
    return schema_ && col < schema_->cols() ? schema_->column(col).kind : CellKind::Text;
}

bool TableModel::ticked(const std::string& cell) {
    return to_upper_ascii(trim(cell)) == "Y";
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!grid_ || !index.isValid()) return {};
    const std::string& text = grid_->cell(grid_row(index.row()), index.column());
    const bool check_box = index.column() > 0 && kind(index.column()) == CellKind::CheckBox;
    switch (role) {
        case Qt::DisplayRole:
            return check_box ? QVariant() : QVariant(qs(text));
        case Qt::EditRole:
            return qs(text);
        case Qt::CheckStateRole:
            if (check_box) return ticked(text) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == 0) return int(Qt::AlignCenter);
            return {};
        case Qt::BackgroundRole:
            if (index.column() == 0) return QApplication::palette().button();
            return {};
        default:
            return {};
    }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!grid_ || !index.isValid() || index.column() == 0) return false;
    const int row = grid_row(index.row());
    const int col = index.column();
    if (kind(col) == CellKind::CheckBox) {
        if (role != Qt::CheckStateRole) return false;
        const bool on = value.toInt() == Qt::Checked;
        grid_->set(row, col, on ? "Y" : "N");
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit check_box_changed(row, col);
        return true;
    }
    if (role != Qt::EditRole) return false;
    grid_->set(row, col, value.toString().toStdString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !grid_) return {};
    if (orientation == Qt::Horizontal) {
        return section >= 0 && section < grid_->cols() ? QVariant(qs(grid_->cell(0, section)))
                                                       : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) return f;
    if (kind(index.column()) == CellKind::CheckBox) return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

void TableModel::cells_changed() {
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TableModel::column_changed(int col) {
    if (rowCount() == 0 || col < 0 || col >= columnCount()) return;
    emit dataChanged(index(0, col), index(rowCount() - 1, col));
}

void TableModel::headers_changed() {
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---------------------------------------------------------------- delegate

namespace {

const ColumnSchema* column_of(const QModelIndex& index) {
    const auto* model = qobject_cast<const TableModel*>(index.model());
    if (!model || !model->schema() || index.column() >= model->schema()->cols()) return nullptr;
    return &model->schema()->column(index.column());
}

QStringList choice_list(const ColumnSchema& c) {
    QStringList list;
    list.reserve(qsizetype(c.choices.size()));
    for (const std::string& s : c.choices) list.append(qs(s));
    return list;
}

QRect check_box_rect(const QStyleOptionViewItem& option) {
    QStyleOptionButton box;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
}

}  // namespace

QWidget* TableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const ColumnSchema* col = column_of(index);
    if (!col || col->kind == CellKind::Text) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }
    if (col->kind == CellKind::CheckBox) return nullptr;
    auto* combo = new QComboBox(parent);
    combo->setEditable(col->kind == CellKind::EditableList);
    combo->addItems(choice_list(*col));
    combo->setMaxVisibleItems(20);
    if (col->kind == CellKind::FixedList) {
        // Choosing from a fixed list is the whole edit. The signals belong to
        // the delegate, which Qt hands to createEditor as const.
        auto* self = const_cast<TableDelegate*>(this);
        connect(combo, &QComboBox::activated, self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
    }
    (void)option;
    return combo;
}

void TableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            // A cell holding a word the list does not have shows no choice
            // and keeps its text unless one is picked.
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
        }
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(text);
}

void TableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            model->setData(index, combo->currentText(), Qt::EditRole);
        } else if (combo->currentIndex() >= 0) {
            model->setData(index, combo->currentText(), Qt::EditRole);
        }
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
    }
}

void TableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const ColumnSchema* col = column_of(index);
    if (!col || col->kind != CellKind::CheckBox) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell without text or check mark, then one centred check box.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QStyleOptionButton box;
    box.rect = check_box_rect(option);
    box.state = QStyle::State_Enabled |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                       : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool TableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    const ColumnSchema* col = column_of(index);
    if (!col || col->kind != CellKind::CheckBox) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    bool toggle = false;
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(event);
            toggle =
                me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
            break;
        }
        case QEvent::MouseButtonDblClick:
            return true;  // a double click is two toggles, not an edit
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            return false;
    }
    if (!toggle) return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---------------------------------------------------------------- view

TableView::TableView(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new TableDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab moves the focus on to the window's buttons, as in every other
    // control; the arrow keys move between cells, and Tab in an open editor
    // still goes on to the next cell.
    setTabKeyNavigation(false);
}

void TableView::keyPressEvent(QKeyEvent* event) {
    // Enter in an open editor ends that edit only; it must not reach the
    // dialog and press its default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() == QAbstractItemView::EditingState) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TableView::commit_edit() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace vireon::gui
