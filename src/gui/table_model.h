#pragma once
// The Qt face of a domain table: a model over the cells of a `Grid` as its
// `TableSchema` describes them, a delegate that edits each kind of cell
// (check box, fixed or editable drop-down, text) and a view that can commit
// an open edit on demand. Nothing here creates a widget per cell, so a table
// of a thousand rows shows at once.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <optional>

#include "core/grid.h"
#include "editors/table.h"

namespace vireon {
class TextTable;
}

namespace vireon::gui {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows another table (or none); both must outlive the model's use.
    void set_table(const TableSchema* schema, Grid* grid);
    const TableSchema* schema() const { return schema_; }
    Grid* grid() const { return grid_; }

    // Model rows are the data rows of the grid: model row i is grid row i + 1.
    static int grid_row(int model_row) { return model_row + 1; }
    static int model_row(int grid_row) { return grid_row - 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid changed behind the model's back (row operations, numbering).
    void cells_changed();
    void column_changed(int col);
    void headers_changed();

    static bool ticked(const std::string& cell);

    // Every change the user makes goes through here as one undoable step:
    // `change` edits grid rows first..last (1-based, inclusive) and nothing
    // else; the rows before and after are kept for undo and redo.
    void record(int first_row, int last_row, const std::function<void()>& change);
    QUndoStack* undo_stack() { return undo_.get(); }
    // A window that shows several grids one after another in one model
    // (Define Offset: one slave's bytes at a time) keeps each grid's history
    // while another is shown: `take_history` hands the current one over and
    // starts an empty one; `set_history` brings one back after `set_table`
    // showed its grid again, exactly as it was left.
    std::unique_ptr<QUndoStack> take_history();
    void set_history(std::unique_ptr<QUndoStack> history);
    // The grid as it stands is what was loaded: the undo history starts
    // here and `changed` compares against it.
    void mark_loaded();
    bool changed() const;
    // Writes saved rows back (undo and redo).
    void restore_rows(int first_row, const std::vector<std::string>& cells);
    std::vector<std::string> rows_of(int first_row, int last_row) const;

  signals:
    // A check box cell was ticked or unticked by the user.
    void check_box_changed(int grid_row, int col);

  private:
    CellKind kind(int col) const;
    const TableSchema* schema_ = nullptr;
    Grid* grid_ = nullptr;
    std::unique_ptr<QUndoStack> undo_ = std::make_unique<QUndoStack>();
    std::optional<Grid> loaded_;
};

class TableDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TableDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  signals:
    // Enter in an open editor: the edit is stored and closed; the view moves on.
    void enter_pressed(QWidget* editor);

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The grid of every table window. Its keys work as a spreadsheet's: Tab and
// Shift+Tab go cell by cell and wrap, never leaving the grid (Ctrl+Tab
// leaves); Enter stores an open edit and moves down; typing starts an edit;
// Delete clears; Ctrl+C/X/V exchange tab-separated blocks with spreadsheets;
// Ctrl+Z/Y undo and redo. The context menu offers the same and CSV files.
class TableView : public QTableView {
    Q_OBJECT
  public:
    explicit TableView(QWidget* parent = nullptr);
    // The texts of the messages and menu (default: English).
    void set_texts(const TextTable* texts) { texts_ = texts; }
    // Stores the text of an editor that is still open into its cell.
    void commit_edit();
    // The editor open on `index`, if any (tests type into it).
    QWidget* editor_at(const QModelIndex& index) const { return indexWidget(index); }
    TableModel* table_model() const { return qobject_cast<TableModel*>(model()); }
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // The grid takes edits: a grid that only shows (no edit triggers) is
    // never changed by Delete, cut, paste, undo or import.
    bool editable() const { return editTriggers() != QAbstractItemView::NoEditTriggers; }

    // The selected block (or the current cell) as tab-separated text.
    QString selection_text() const;
    void copy_selection();
    void cut_selection();
    // Pastes a tab-separated block at the top-left selected cell; false when
    // refused (the message says why) or declined.
    bool paste_text(const QString& text);
    void paste_clipboard();
    void clear_selection_cells();
    void undo();
    void redo();
    // CSV files of the whole table; false when nothing was done.
    bool import_csv(const QString& path);
    bool export_csv(const QString& path);
    void import_csv_asked();
    void export_csv_asked();
    // The "N" column kept in front while the grid scrolls sideways.
    QTableView* frozen_view() const { return frozen_; }

    void setModel(QAbstractItemModel* model) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    const TextTable& texts() const;
    // Selected rows and columns (model coordinates), or the current cell.
    QRect block() const;
    // The shown data columns from `first` on, in visual order.
    std::vector<int> data_columns_from(int first) const;
    void select_block(int first_row, int last_row, const std::vector<int>& columns);
    void place_frozen();
    const TextTable* texts_ = nullptr;
    QTableView* frozen_ = nullptr;
};

}  // namespace vireon::gui
