// The editing commands of every grid: clipboard blocks, clearing, undo and
// redo, CSV files and the context menu offering them.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

#include "core/atomic_file.h"
#include "core/echo.h"
#include "core/numbers.h"
#include "core/text_table.h"
#include "editors/table_csv.h"
#include "gui/ga_import_dialog.h"
#include "gui/table_model.h"
#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

namespace txt {
constexpr int Undo = 1251;
constexpr int Redo = 1252;
constexpr int Cut = 1253;
constexpr int Copy = 1254;
constexpr int Paste = 1255;
constexpr int Clear = 1256;
constexpr int ImportCsv = 1257;
constexpr int ExportCsv = 1258;
constexpr int NoFit = 1259;
constexpr int NoFitColumns = 1260;
constexpr int Overwrite = 1261;
constexpr int PasteRow = 1262;
constexpr int PasteColumn = 1263;
constexpr int ReplaceOrAppend = 1273;
constexpr int CsvFilter = 1274;
constexpr int DoesNotTake = 1275;
constexpr int FileError = 1276;
}  // namespace txt

const TextTable& english() {
    static const TextTable table;
    return table;
}

// The caption of a column in messages: the shown header.
std::string caption_of(const Grid& grid, int col) {
    return std::string(trim(grid.cell(0, col)));
}

// Ticking a check box may renumber other rows (the KNX "N"), so a step over
// a check-box column keeps the whole grid.
bool is_check_box(const TableSchema& schema, int col) {
    return col >= 1 && col < schema.cols() && schema.column(col).kind == CellKind::CheckBox;
}
bool has_check_box(const TableSchema& schema, int first_col, int last_col) {
    for (int c = first_col; c <= last_col; ++c) {
        if (is_check_box(schema, c)) return true;
    }
    return false;
}

}  // namespace

const TextTable& TableView::texts() const {
    return texts_ ? *texts_ : english();
}

std::vector<int> TableView::data_columns_from(int first) const {
    std::vector<int> out;
    const QHeaderView* header = horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c <= 0 || isColumnHidden(c)) continue;
        if (header->visualIndex(c) < header->visualIndex(std::max(first, 0))) continue;
        out.push_back(c);
    }
    return out;
}

QRect TableView::block() const {
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    if (selectionModel()) {
        for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
            top = std::min(top, i.row());
            bottom = std::max(bottom, i.row());
            left = std::min(left, i.column());
            right = std::max(right, i.column());
        }
    }
    if (bottom < 0) {
        const QModelIndex at = currentIndex();
        if (!at.isValid()) return {};
        return QRect(at.column(), at.row(), 1, 1);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TableView::select_block(int first_row, int last_row, const std::vector<int>& columns) {
    if (columns.empty() || !selectionModel()) return;
    const auto [lo, hi] = std::minmax_element(columns.begin(), columns.end());
    const QModelIndex a = model()->index(TableModel::model_row(first_row), *lo);
    const QModelIndex b = model()->index(TableModel::model_row(last_row), *hi);
    setCurrentIndex(a);
    selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
}

QString TableView::selection_text() const {
    TableModel* m = table_model();
    const QRect b = block();
    if (!m || !m->grid() || b.isNull()) return {};
    // The row numbers are not data: a block over them (whole rows) copies
    // the shown data columns.
    std::vector<int> columns;
    for (int c : data_columns_from(std::max(b.left(), 1))) {
        if (c <= b.right() || b.right() == 0) columns.push_back(c);
    }
    std::vector<std::vector<std::string>> records;
    for (int r = b.top(); r <= b.bottom(); ++r) {
        std::vector<std::string> record;
        for (int c : columns) record.push_back(m->grid()->cell(TableModel::grid_row(r), c));
        records.push_back(std::move(record));
    }
    return qs(write_delimited(records, '\t', "\n"));
}

void TableView::copy_selection() {
    commit_edit();
    QApplication::clipboard()->setText(selection_text());
}

void TableView::cut_selection() {
    if (!editable()) return;
    copy_selection();
    clear_selection_cells();
}

void TableView::clear_selection_cells() {
    TableModel* m = table_model();
    const QRect b = block();
    if (!editable() || !m || !m->grid() || !m->schema() || b.isNull()) return;
    const TableSchema& schema = *m->schema();
    Grid& grid = *m->grid();
    const bool whole = has_check_box(schema, b.left(), b.right());
    m->record(whole ? 1 : TableModel::grid_row(b.top()),
              whole ? grid.rows() - 1 : TableModel::grid_row(b.bottom()), [&] {
                  std::vector<int> ticks;
                  for (int c = std::max(b.left(), 1); c <= b.right() && c < schema.cols(); ++c) {
                      if (isColumnHidden(c)) continue;
                      const std::string empty = cell_from_text(schema.column(c), "").value_or("");
                      for (int r = b.top(); r <= b.bottom(); ++r)
                          grid.set(TableModel::grid_row(r), c, empty);
                      if (schema.column(c).kind == CellKind::CheckBox) ticks.push_back(c);
                  }
                  for (int c : ticks) emit m->check_box_changed(TableModel::grid_row(b.top()), c);
              });
}

bool TableView::paste_text(const QString& text) {
    commit_edit();
    TableModel* m = table_model();
    const QRect b = block();
    if (!editable() || !m || !m->grid() || !m->schema() || b.isNull()) return false;
    const TableSchema& schema = *m->schema();
    Grid& grid = *m->grid();
    const DelimitedText parsed = parse_delimited(text.toStdString(), '\t');
    if (!parsed.ok() || parsed.records.empty()) return false;
    std::vector<std::vector<std::string>> cells;
    std::size_t width = 0;
    for (const DelimitedRecord& r : parsed.records) {
        width = std::max(width, r.fields.size());
        cells.push_back(r.fields);
    }
    for (auto& row : cells) row.resize(width);
    const int first_row = TableModel::grid_row(b.top());
    std::vector<int> columns = data_columns_from(std::max(b.left(), 1));
    // One value over a larger selection fills it, as in a spreadsheet.
    if (cells.size() == 1 && width == 1 && (b.height() > 1 || b.width() > 1)) {
        std::vector<int> inside;
        for (int c : columns) {
            if (c <= b.right()) inside.push_back(c);
        }
        if (!inside.empty()) {
            cells.assign(std::size_t(b.height()),
                         std::vector<std::string>(inside.size(), cells[0][0]));
            width = inside.size();
        }
    }
    const int rows_over = first_row + int(cells.size()) - 1 - (grid.rows() - 1);
    const int columns_over = int(width) - int(columns.size());
    if (rows_over > 0 || columns_over > 0) {
        Message m_(txt::NoFit, MessageKind::Warning);
        m_.literal(std::to_string(std::max(rows_over, 0)))
            .text(txt::NoFitColumns)
            .literal(std::to_string(std::max(columns_over, 0)) + ".");
        show_message(this, m_, texts());
        return false;
    }
    columns.resize(width);
    const int last_row = first_row + int(cells.size()) - 1;
    // Every value through the cell rules first: a refused one pastes nothing.
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t f = 0; f < width; ++f) {
            const int c = columns[f];
            auto cell = c < schema.cols() ? cell_from_text(schema.column(c), cells[r][f])
                                          : std::optional<std::string>(cells[r][f]);
            if (!cell) {
                Message m_(txt::PasteRow, MessageKind::Warning);
                m_.literal(std::to_string(first_row + int(r)))
                    .text(txt::PasteColumn)
                    .literal("\"" + caption_of(grid, c) + "\"")
                    .text(txt::DoesNotTake)
                    .literal("\"" + echo_short(cells[r][f]) + "\".");
                show_message(this, m_, texts());
                return false;
            }
            cells[r][f] = std::move(*cell);
        }
    }
    bool over_data = false;
    for (int r = first_row; r <= last_row && !over_data; ++r)
        over_data = row_holds_data(schema, grid, r);
    if (over_data &&
        !show_message(this, Message(txt::Overwrite, MessageKind::Confirmation), texts(), true))
        return false;
    const bool whole =
        std::any_of(columns.begin(), columns.end(), [&](int c) { return is_check_box(schema, c); });
    m->record(whole ? 1 : first_row, whole ? grid.rows() - 1 : last_row, [&] {
        for (std::size_t r = 0; r < cells.size(); ++r) {
            for (std::size_t f = 0; f < width; ++f)
                grid.set(first_row + int(r), columns[f], std::move(cells[r][f]));
        }
        for (int c : columns) {
            if (c < schema.cols() && schema.column(c).kind == CellKind::CheckBox)
                emit m->check_box_changed(first_row, c);
        }
    });
    select_block(first_row, last_row, columns);
    return true;
}

void TableView::paste_clipboard() {
    paste_text(QApplication::clipboard()->text());
}

void TableView::undo() {
    commit_edit();
    if (!editable()) return;
    if (TableModel* m = table_model()) m->undo_stack()->undo();
}

void TableView::redo() {
    commit_edit();
    if (!editable()) return;
    if (TableModel* m = table_model()) m->undo_stack()->redo();
}

bool TableView::import_csv(const QString& path) {
    commit_edit();
    TableModel* m = table_model();
    if (!editable() || !m || !m->grid() || !m->schema()) return false;
    std::string bytes;
    const ReadResult read = read_regular_file(path.toStdString(), bytes, kMaxCsvFileBytes);
    if (!read.ok()) {
        Message failed(txt::FileError);
        failed.literal(path.toStdString());
        if (!read.reason.empty()) failed.literal(": " + read.reason);
        show_message(this, failed, texts());
        return false;
    }
    const TableSchema& schema = *m->schema();
    const CsvRows rows = read_table_csv(schema, bytes, english());
    if (!rows.ok()) {
        show_message(this, *rows.error, texts());
        return false;
    }
    const CsvMode mode =
        show_message(this, Message(txt::ReplaceOrAppend, MessageKind::Confirmation), texts(), true)
            ? CsvMode::Replace
            : CsvMode::Append;
    const CsvPlacement place = place_table_csv(schema, *m->grid(), rows, mode);
    if (place.error) {
        show_message(this, *place.error, texts());
        return false;
    }
    Grid& grid = *m->grid();
    m->record(1, grid.rows() - 1, [&] {
        apply_table_csv(schema, grid, rows, place, mode);
        for (int c = 1; c < schema.cols(); ++c) {
            if (schema.column(c).kind == CellKind::CheckBox)
                emit m->check_box_changed(place.first, c);
        }
    });
    if (place.last >= place.first) select_block(place.first, place.last, data_columns_from(1));
    return true;
}

bool TableView::export_csv(const QString& path) {
    commit_edit();
    TableModel* m = table_model();
    if (!m || !m->grid() || !m->schema()) return false;
    const std::string text = write_table_csv(*m->schema(), *m->grid(), english());
    if (const WriteResult written = write_file_atomic(path.toStdString(), text); !written) {
        Message failed(txt::FileError);
        failed.literal(path.toStdString());
        if (!written.error.empty()) failed.literal(": " + written.error);
        show_message(this, failed, texts());
        return false;
    }
    return true;
}

void TableView::import_csv_asked() {
    if (!editable()) return;
    const QString path =
        ask_open_path(this, qs(texts()[txt::ImportCsv]), qs(texts()[txt::CsvFilter]));
    if (!path.isEmpty()) import_csv(path);
}

void TableView::export_csv_asked() {
    SaveRequest request;
    request.caption = qs(texts()[txt::ExportCsv]);
    request.file_name = objectName() + QStringLiteral(".csv");
    request.filter = qs(texts()[txt::CsvFilter]);
    const QString path = ask_save_path(this, request);
    if (!path.isEmpty()) export_csv(path);
}

void TableView::contextMenuEvent(QContextMenuEvent* event) {
    TableModel* m = table_model();
    if (!m || !m->grid()) return;
    commit_edit();
    const TextTable& t = texts();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TableMenu"));
    auto add = [&](int text, const QKeySequence& keys, auto&& action, bool enabled = true) {
        QAction* a = menu.addAction(qs(t[text]));
        a->setShortcut(keys);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, action);
    };
    // A grid that only shows (the slaves of Define Offset) is copied and
    // exported, never changed.
    const bool can_edit = editable();
    add(
        txt::Undo, QKeySequence::Undo, [this] { undo(); }, can_edit && m->undo_stack()->canUndo());
    add(
        txt::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { redo(); },
        can_edit && m->undo_stack()->canRedo());
    menu.addSeparator();
    add(
        txt::Cut, QKeySequence::Cut, [this] { cut_selection(); }, can_edit);
    add(txt::Copy, QKeySequence::Copy, [this] { copy_selection(); });
    add(
        txt::Paste, QKeySequence::Paste, [this] { paste_clipboard(); }, can_edit);
    add(
        txt::Clear, QKeySequence::Delete, [this] { clear_selection_cells(); }, can_edit);
    if (m->schema()) {
        menu.addSeparator();
        add(
            txt::ImportCsv, {}, [this] { import_csv_asked(); }, can_edit);
        add(txt::ExportCsv, {}, [this] { export_csv_asked(); });
    }
    menu.exec(event->globalPos());
}

}  // namespace vireon::gui
