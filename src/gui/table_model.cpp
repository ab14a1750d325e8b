#include "gui/table_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoCommand>
#include <QValidator>
#include <algorithm>
#include <utility>

#include "core/numbers.h"
#include "editors/table_csv.h"
#include "gui/ui_common.h"

namespace vireon::gui {

// ---------------------------------------------------------------- model

namespace {

// One user step: the rows it touched, before and after.
class RowsCommand : public QUndoCommand {
  public:
    RowsCommand(TableModel* model, int first, std::vector<std::string> before,
                std::vector<std::string> after)
        : model_(model), first_(first), before_(std::move(before)), after_(std::move(after)) {}
    void undo() override { model_->restore_rows(first_, before_); }
    void redo() override {
        // The step is already done when it is pushed.
        if (pushed_) model_->restore_rows(first_, after_);
        pushed_ = true;
    }

  private:
    TableModel* model_;
    int first_;
    std::vector<std::string> before_, after_;
    bool pushed_ = false;
};

}  // namespace

void TableModel::set_table(const TableSchema* schema, Grid* grid) {
    beginResetModel();
    schema_ = schema;
    grid_ = grid;
    endResetModel();
    mark_loaded();
}

void TableModel::mark_loaded() {
    undo_->clear();
    loaded_.reset();
    if (grid_) loaded_.emplace(*grid_);
}

std::unique_ptr<QUndoStack> TableModel::take_history() {
    return std::exchange(undo_, std::make_unique<QUndoStack>());
}

void TableModel::set_history(std::unique_ptr<QUndoStack> history) {
    undo_ = history ? std::move(history) : std::make_unique<QUndoStack>();
}

bool TableModel::changed() const {
    if (!grid_ || !loaded_) return false;
    if (loaded_->rows() != grid_->rows() || loaded_->cols() != grid_->cols()) return true;
    for (int r = 1; r < grid_->rows(); ++r) {
        for (int c = 1; c < grid_->cols(); ++c) {
            if (loaded_->cell(r, c) != grid_->cell(r, c)) return true;
        }
    }
    return false;
}

std::vector<std::string> TableModel::rows_of(int first_row, int last_row) const {
    std::vector<std::string> out;
    if (!grid_) return out;
    out.reserve(std::size_t(std::max(0, last_row - first_row + 1)) * std::size_t(grid_->cols()));
    for (int r = first_row; r <= last_row; ++r) {
        for (int c = 0; c < grid_->cols(); ++c) out.push_back(grid_->cell(r, c));
    }
    return out;
}

void TableModel::restore_rows(int first_row, const std::vector<std::string>& cells) {
    if (!grid_ || grid_->cols() == 0) return;
    const int cols = grid_->cols();
    const int count = int(cells.size()) / cols;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < cols; ++c)
            grid_->set(first_row + i, c, cells[std::size_t(i * cols + c)]);
    }
    if (count > 0) {
        emit dataChanged(index(model_row(first_row), 0),
                         index(model_row(first_row + count - 1), cols - 1));
    }
}

void TableModel::record(int first_row, int last_row, const std::function<void()>& change) {
    if (!grid_) return;
    first_row = std::max(first_row, 1);
    last_row = std::min(last_row, grid_->rows() - 1);
    if (last_row < first_row) {
        change();
        return;
    }
    std::vector<std::string> before = rows_of(first_row, last_row);
    change();
    std::vector<std::string> after = rows_of(first_row, last_row);
    if (before == after) return;
    undo_->push(new RowsCommand(this, first_row, std::move(before), std::move(after)));
    emit dataChanged(index(model_row(first_row), 0), index(model_row(last_row), columnCount() - 1));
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
        // A tick may change other rows (numbering): the step keeps them all.
        record(1, grid_->rows() - 1, [&] {
            grid_->set(row, col, on ? "Y" : "N");
            emit dataChanged(index, index, {Qt::CheckStateRole});
            emit check_box_changed(row, col);
        });
        return true;
    }
    if (role != Qt::EditRole) return false;
    std::string text = value.toString().toStdString();
    if (grid_->cell(row, col) == text) return true;
    record(row, row, [&] { grid_->set(row, col, std::move(text)); });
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

// A typed number for a list of whole numbers: digits only while typing;
// acceptable once it is an entry. A number the list lacks stays in the
// editor to be mended and never reaches the cell. A list that offers
// "None" takes that word too, in any case.
class ChoiceNumberValidator : public QValidator {
  public:
    ChoiceNumberValidator(const ColumnSchema& column, QObject* parent)
        : QValidator(parent), column_(column) {
        for (const std::string& s : column_.choices) {
            if (is_none_word(s)) none_ = qs(s);
        }
    }
    State validate(QString& input, int& pos) const override {
        (void)pos;
        if (input.isEmpty()) return Intermediate;
        if (!none_.isEmpty() && !input.front().isDigit()) {
            if (input.compare(none_, Qt::CaseInsensitive) == 0) return Acceptable;
            return none_.startsWith(input, Qt::CaseInsensitive) ? Intermediate : Invalid;
        }
        for (const QChar ch : input) {
            if (!ch.isDigit()) return Invalid;
        }
        if (input.size() > 9) return Invalid;
        return cell_from_text(column_, input.toStdString()) ? Acceptable : Intermediate;
    }

  private:
    ColumnSchema column_;
    QString none_;
};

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
    // A list of numbers (positions, bytes) also takes a typed number.
    const bool numeric = numeric_choices(*col);
    combo->setEditable(col->kind == CellKind::EditableList || numeric);
    combo->addItems(choice_list(*col));
    // The list scrolls instead of opening taller than the screen, in every
    // style (some show all entries of a fixed list otherwise).
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    combo->setMaxVisibleItems(20);
    if (numeric) {
        combo->setProperty("vireon_numeric", true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setValidator(new ChoiceNumberValidator(*col, combo));
        combo->setCompleter(nullptr);
    }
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
        if (QLineEdit* line = combo->lineEdit()) {
            if (combo->property("vireon_numeric").toBool())
                combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
            combo->setEditText(text);
            // What is typed replaces the cell, as in a text cell.
            line->selectAll();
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
        if (combo->property("vireon_numeric").toBool()) {
            // Only an entry of the list is stored; anything else keeps the cell.
            const ColumnSchema* col = column_of(index);
            if (!col) return;
            if (const auto cell = cell_from_text(*col, combo->currentText().toStdString());
                cell && !cell->empty()) {
                model->setData(index, qs(*cell), Qt::EditRole);
            }
        } else if (combo->isEditable()) {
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

bool TableDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto* combo = qobject_cast<QComboBox*>(editor);
        const bool popup_open = combo && combo->view() && combo->view()->isVisible();
        if (enter && !popup_open) {
            // The edit ends here: it never reaches the window's OK.
            emit enter_pressed(editor);
            return true;
        }
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (combo && !combo->isEditable() && !popup_open && plain && !key->text().isEmpty() &&
            key->text().front().isPrint()) {
            // Typing picks the entry that starts with what was typed; the
            // choice is stored by Enter, Tab or leaving the cell.
            QString typed = combo->property("vireon_typed").toString();
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (now - combo->property("vireon_typed_at").toLongLong() >
                QApplication::keyboardInputInterval()) {
                typed.clear();
            }
            typed += key->text();
            int found = combo->findText(typed, Qt::MatchStartsWith);
            if (found < 0) {
                typed = key->text();
                found = combo->findText(typed, Qt::MatchStartsWith);
            }
            if (found >= 0) combo->setCurrentIndex(found);
            combo->setProperty("vireon_typed", typed);
            combo->setProperty("vireon_typed_at", now);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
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
    auto* delegate = new TableDelegate(this);
    setItemDelegate(delegate);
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
    // Inside the grid Tab goes from cell to cell; Ctrl+Tab leaves it.
    setTabKeyNavigation(true);
    connect(delegate, &TableDelegate::enter_pressed, this, [this](QWidget* editor) {
        const QModelIndex at = currentIndex();
        if (editor != indexWidget(at)) return;
        // A typed number that is not an entry of the list stays open to be
        // mended.
        if (auto* combo = qobject_cast<QComboBox*>(editor);
            combo && combo->property("vireon_numeric").toBool() && combo->lineEdit() &&
            !combo->lineEdit()->hasAcceptableInput() && !combo->currentText().isEmpty()) {
            QApplication::beep();
            return;
        }
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        const QModelIndex below = model()->index(at.row() + 1, at.column());
        if (below.isValid()) setCurrentIndex(below);
        setFocus(Qt::OtherFocusReason);
    });
}

void TableView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool editing = state() == QAbstractItemView::EditingState;
    // Enter in an open editor ends that edit only; it must not reach the
    // dialog and press its default button.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editing) {
        event->accept();
        return;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        commit_edit();
        QAbstractScrollArea::focusNextPrevChild(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (!editing) {
        auto run = [event](auto&& action) {
            action();
            event->accept();
        };
        if (event->matches(QKeySequence::Copy)) return run([this] { copy_selection(); });
        if (event->matches(QKeySequence::Cut)) return run([this] { cut_selection(); });
        if (event->matches(QKeySequence::Paste)) return run([this] { paste_clipboard(); });
        if (event->matches(QKeySequence::Undo)) return run([this] { undo(); });
        if (event->matches(QKeySequence::Redo) ||
            (key == Qt::Key_Y && (mods & Qt::ControlModifier)) ||
            (key == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
            return run([this] { redo(); });
        }
        if (key == Qt::Key_Delete && !(mods & ~Qt::KeypadModifier)) {
            return run([this] { clear_selection_cells(); });
        }
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action != MoveNext && action != MovePrevious)
        return QTableView::moveCursor(action, modifiers);
    // Tab and Shift+Tab: the next shown data cell, wrapping to the next
    // (previous) row and from the last cell to the first.
    const std::vector<int> columns = data_columns_from(0);
    const int rows = model() ? model()->rowCount() : 0;
    if (columns.empty() || rows == 0) return currentIndex();
    const QModelIndex at = currentIndex();
    int row = at.isValid() ? at.row() : 0;
    auto pos = std::find(columns.begin(), columns.end(), at.isValid() ? at.column() : -1);
    int i = pos == columns.end() ? -1 : int(pos - columns.begin());
    const int n = int(columns.size());
    // A wrap goes on to the next row that is shown (hidden rows are no part
    // of the grid the user sees).
    auto step_row = [&](int direction) {
        for (int tries = 0; tries < rows; ++tries) {
            row = (row + direction + rows) % rows;
            if (!isRowHidden(row)) return;
        }
    };
    if (action == MoveNext) {
        if (++i >= n) {
            i = 0;
            step_row(1);
        }
    } else {
        if (i < 0) i = 0;
        if (--i < 0) {
            i = n - 1;
            step_row(-1);
        }
    }
    return model()->index(row, columns[std::size_t(i)]);
}

void TableView::commit_edit() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace vireon::gui
