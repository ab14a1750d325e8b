#pragma once
// The Qt face of a domain table: a model over the cells of a `Grid` as its
// `TableSchema` describes them, a delegate that edits each kind of cell
// (check box, fixed or editable drop-down, text) and a view that can commit
// an open edit on demand. Nothing here creates a widget per cell, so a table
// of a thousand rows shows at once.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "core/grid.h"
#include "editors/table.h"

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

  signals:
    // A check box cell was ticked or unticked by the user.
    void check_box_changed(int grid_row, int col);

  private:
    CellKind kind(int col) const;
    const TableSchema* schema_ = nullptr;
    Grid* grid_ = nullptr;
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

  protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class TableView : public QTableView {
    Q_OBJECT
  public:
    explicit TableView(QWidget* parent = nullptr);
    // Stores the text of an editor that is still open into its cell.
    void commit_edit();
    // The editor open on `index`, if any (tests type into it).
    QWidget* editor_at(const QModelIndex& index) const { return indexWidget(index); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vireon::gui
