// Every grid of every product, driven by keys as a spreadsheet user drives
// it: Tab stays in the grid and wraps, Enter ends an open edit without
// pressing OK, typing fills drop-downs and position lists, Escape and Cancel
// ask only after a change, blocks paste in (or are refused past the end),
// and undo brings back what paste, insert and delete changed.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QScreen>
#include <set>

#include "core/configuration.h"
#include "core/session.h"
#include "core/variants.h"
#include "editors/devicenet.h"
#include "editors/table_catalogue.h"
#include "editors/table_csv.h"
#include "gui/table_window.h"
#include "table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using test::cell_text;
using test::MessageRecorder;

// One grid of the product: its schema, in a window of its own.
struct GridCase {
    std::string name;
    std::unique_ptr<TableFile> file;          // owns schema and grid, or
    std::unique_ptr<TableSchema> own_schema;  // a grid without a file
    std::unique_ptr<Grid> own_grid;
    const TableSchema& schema() const { return file ? file->schema() : *own_schema; }
    Grid& grid() const { return file ? file->grid() : *own_grid; }
};

std::vector<GridCase> every_grid() {
    static test::TempDir dir;
    std::vector<GridCase> out;
    std::set<std::string> seen;
    for (int code : valid_variant_codes()) {
        for (const std::string& name : product_table_names(code)) {
            // The KNX grid differs per product; the others are one grid each.
            const std::string key = name == "knx" ? name + std::to_string(code) : name;
            if (!seen.insert(key).second) continue;
            GridCase c;
            c.name = std::to_string(code) + " " + name;
            c.file = open_table_file(code, Set_Files(dir.path()), name);
            c.file->load();
            out.push_back(std::move(c));
        }
    }
    for (bool input : {true, false}) {
        GridCase c;
        c.name = input ? "define offset in" : "define offset out";
        c.own_schema = std::make_unique<TableSchema>(dnet_byte_schema(input));
        c.own_grid = std::make_unique<Grid>(make_grid(*c.own_schema));
        out.push_back(std::move(c));
    }
    return out;
}

class OneGrid : public gui::TableWindow {
  public:
    OneGrid(Session& s, const GridCase& c)
        : TableWindow(s, "OneGrid", texts(), nullptr),
          schema(c.schema()),
          grid(c.grid()),
          loaded(c.grid()) {
        add_page(QStringLiteral("Grid"));
        set_page_table(0, &schema, &grid);
        Set_Lang();
    }
    ~OneGrid() override { release_tables(); }
    static gui::TableWindowTexts texts() {
        gui::TableWindowTexts t;
        t.title = 230;
        t.ok = 170;
        t.cancel = 171;
        t.delete_question = 227;
        return t;
    }
    const TableSchema& schema;
    Grid& grid;
    Grid loaded;
    int saves = 0;

  protected:
    void FormShow() override {
        grid = loaded;
        model(0)->cells_changed();
    }
    std::optional<Message> Controllo_dati() override { return {}; }
    WriteResult save() override {
        ++saves;
        return {};
    }
};

void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
           const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &event);
}

// Types into whatever has the window's focus: the first key opens the
// cell's editor, which takes the rest.
void type(QWidget* window, const QString& text) {
    for (const QChar ch : text) press(window->focusWidget(), 0, Qt::NoModifier, QString(ch));
}

bool inside(QWidget* w, QWidget* grid) {
    for (; w; w = w->parentWidget()) {
        if (w == grid) return true;
    }
    return false;
}

// A value every column takes.
std::string sample(const ColumnSchema& col, int row) {
    switch (col.kind) {
        case CellKind::CheckBox:
            return row % 2 ? "Y" : "N";
        case CellKind::FixedList:
            return col.choices.empty() ? "" : col.choices[std::size_t(row) % col.choices.size()];
        default:
            return std::to_string(row + 1);
    }
}

class EveryGrid : public ::testing::Test {
  protected:
    void SetUp() override { session.info = &variant(13); }
    Session session;
    MessageRecorder messages;
    std::vector<GridCase> grids = every_grid();
};

// The shown data columns, in order.
std::vector<int> shown_columns(gui::TableView* view) {
    std::vector<int> out;
    for (int c = 1; c < view->model()->columnCount(); ++c) {
        if (!view->isColumnHidden(c)) out.push_back(c);
    }
    return out;
}

TEST_F(EveryGrid, TabStaysInTheGridAndEnterEndsTheEditOnly) {
    for (const GridCase& g : grids) {
        SCOPED_TRACE(g.name);
        OneGrid w(session, g);
        w.show();
        gui::TableView* view = w.view(0);
        const std::vector<int> columns = shown_columns(view);
        ASSERT_FALSE(columns.empty());
        ASSERT_EQ(w.focusWidget(), view);
        // One row of Tabs wraps to the first field of the next row.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            press(w.focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(inside(w.focusWidget(), view)) << i;
        }
        view->commit_edit();
        EXPECT_EQ(view->currentIndex().row(), 1);
        EXPECT_EQ(view->currentIndex().column(), columns.front());
        // Shift+Tab goes back to the last field of the row above.
        view->setFocus();
        press(view, Qt::Key_Backtab, Qt::ShiftModifier);
        view->commit_edit();
        EXPECT_EQ(view->currentIndex().row(), 0);
        EXPECT_EQ(view->currentIndex().column(), columns.back());
        // Ctrl+Tab leaves the grid.
        view->setFocus();
        press(view, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_FALSE(inside(w.focusWidget(), view));

        // Space toggles a check box, Delete clears the selected cell.
        for (int c : columns) {
            if (g.schema().column(c).kind != CellKind::CheckBox) continue;
            view->setFocus();
            view->setCurrentIndex(view->model()->index(4, c));
            const std::string was = cell_text(view, 5, c);
            press(view, Qt::Key_Space, Qt::NoModifier, " ");
            EXPECT_NE(cell_text(view, 5, c), was);
            press(view, Qt::Key_Delete);
            EXPECT_EQ(cell_text(view, 5, c), "N");
            break;
        }
        // Typing into a text-like cell opens its editor; Enter stores the
        // value, moves down and leaves the window open.
        int col = -1;
        for (int c : columns) {
            const ColumnSchema& s = g.schema().column(c);
            if (s.kind == CellKind::Text || s.kind == CellKind::EditableList ||
                numeric_choices(s)) {
                col = c;
                break;
            }
        }
        if (col < 0) continue;
        view->setFocus();
        view->setCurrentIndex(view->model()->index(2, col));
        type(&w, "1");
        ASSERT_TRUE(view->editing());
        press(w.focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.saves, 0);
        EXPECT_EQ(cell_text(view, 3, col), "1");
        EXPECT_EQ(view->currentIndex().row(), 3);
        // With no editor open Enter presses OK.
        press(view, Qt::Key_Return);
        EXPECT_EQ(w.saves, 1);
    }
}

TEST_F(EveryGrid, TypingPicksFromDropDownsAndPositionLists) {
    int lists = 0;
    for (const GridCase& g : grids) {
        SCOPED_TRACE(g.name);
        OneGrid w(session, g);
        w.show();
        gui::TableView* view = w.view(0);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (int c : shown_columns(view)) {
            const ColumnSchema& s = g.schema().column(c);
            if (s.kind != CellKind::FixedList || s.choices.empty()) continue;
            ++lists;
            // The last entry no earlier entry starts with.
            std::string wanted;
            for (const std::string& choice : s.choices) {
                bool prefix = false;
                for (const std::string& other : s.choices) {
                    if (&other == &choice) break;
                    prefix = prefix || other.starts_with(choice);
                }
                if (!prefix && !choice.empty()) wanted = choice;
            }
            if (wanted.empty()) continue;
            view->setFocus();
            view->setCurrentIndex(view->model()->index(0, c));
            type(&w, QString::fromStdString(wanted));
            auto* combo = qobject_cast<QComboBox*>(view->editor_at(view->currentIndex()));
            ASSERT_TRUE(combo) << c;
            combo->showPopup();
            EXPECT_LE(combo->view()->window()->height(), screen.height()) << c;
            combo->hidePopup();
            QApplication::processEvents();
            press(w.focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_FALSE(view->editing()) << c;
            EXPECT_EQ(cell_text(view, 1, c), wanted) << c;
            if (numeric_choices(s)) {
                // From a cell holding another entry: what is typed replaces
                // it. A number the list lacks stays in the open editor, Enter
                // does not store it, and the cell keeps its value.
                const std::string other =
                    s.choices.front() == s.choices.back() ? s.choices.at(1) : s.choices.front();
                ASSERT_TRUE(view->model()->setData(view->model()->index(0, c),
                                                   QString::fromStdString(other), Qt::EditRole));
                const QString past = QString::fromStdString(s.choices.back()) + "9";
                view->setCurrentIndex(view->model()->index(0, c));
                view->setFocus();
                type(&w, past);
                auto* editor = qobject_cast<QComboBox*>(view->editor_at(view->currentIndex()));
                ASSERT_TRUE(editor) << c;
                EXPECT_EQ(editor->currentText(), past) << c;
                press(w.focusWidget(), Qt::Key_Return);
                EXPECT_TRUE(view->editing()) << c;
                view->commit_edit();
                EXPECT_EQ(cell_text(view, 1, c), other) << c;
                // The last entry typed over the other one is stored.
                view->setCurrentIndex(view->model()->index(0, c));
                view->setFocus();
                type(&w, QString::fromStdString(s.choices.back()));
                editor = qobject_cast<QComboBox*>(view->editor_at(view->currentIndex()));
                ASSERT_TRUE(editor) << c;
                EXPECT_EQ(editor->currentText().toStdString(), s.choices.back()) << c;
                press(w.focusWidget(), Qt::Key_Return);
                EXPECT_FALSE(view->editing()) << c;
                EXPECT_EQ(cell_text(view, 1, c), s.choices.back()) << c;
            }
        }
    }
    EXPECT_GT(lists, 0);
}

TEST_F(EveryGrid, EscapeAndCancelAskOnlyAfterAChange) {
    for (const GridCase& g : grids) {
        SCOPED_TRACE(g.name);
        OneGrid w(session, g);
        w.show();
        gui::TableView* view = w.view(0);
        press(view, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(messages.shown.empty());

        w.show();
        const int col = shown_columns(view).front();
        const std::string value = sample(g.schema().column(col), 1) == cell_text(view, 1, col)
                                      ? sample(g.schema().column(col), 2)
                                      : sample(g.schema().column(col), 1);
        ASSERT_TRUE(view->paste_text(QString::fromStdString(value)));
        messages.shown.clear();
        // Escape with an editor open closes the editor only.
        view->setCurrentIndex(view->model()->index(1, col));
        view->edit(view->currentIndex());
        if (view->editing()) {
            press(w.focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(messages.shown.empty());
        }
        messages.answers = {false, true};
        press(view, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(messages.texts(), std::vector<std::string>{"Discard the changes?"});
        EXPECT_EQ(messages.shown.back().yes_no, true);
        w.Btn_Cancel->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(messages.shown.size(), 2u);
        messages.shown.clear();
        // Undone back to the loaded state: nothing to ask.
        w.show();
        ASSERT_TRUE(view->paste_text(QString::fromStdString(value)));
        view->undo();
        w.Btn_Cancel->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(EveryGrid, BlocksPasteUndoAndRefuseToRunPastTheEnd) {
    int asked = 0;
    for (const GridCase& g : grids) {
        SCOPED_TRACE(g.name);
        OneGrid w(session, g);
        w.show();
        gui::TableView* view = w.view(0);
        const std::vector<int> columns = shown_columns(view);
        const int width = std::min<int>(2, int(columns.size()));
        const int rows = std::min(2, view->model()->rowCount());
        QString block;
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < width; ++i) {
                if (i > 0) block += '\t';
                block += QString::fromStdString(
                    sample(g.schema().column(columns[std::size_t(i)]), r + 3));
            }
            block += "\r\n";
        }
        const Grid before = g.grid();
        view->setCurrentIndex(view->model()->index(0, columns.front()));
        messages.answer = true;  // over rows holding data: Yes
        ASSERT_TRUE(view->paste_text(block));
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < width; ++i) {
                const int c = columns[std::size_t(i)];
                EXPECT_EQ(cell_text(view, r + 1, c), sample(g.schema().column(c), r + 3));
            }
        }
        // Copy gives the same block back.
        EXPECT_EQ(view->selection_text().replace("\n", "\r\n"), block);
        // Over rows holding data a paste asks first; No pastes nothing.
        bool over_data = false;
        for (int r = 1; r <= rows; ++r)
            over_data = over_data || row_holds_data(g.schema(), g.grid(), r);
        if (over_data) {
            ++asked;
            QString other;
            for (int r = 0; r < rows; ++r) {
                for (int i = 0; i < width; ++i) {
                    if (i > 0) other += '\t';
                    other += QString::fromStdString(
                        sample(g.schema().column(columns[std::size_t(i)]), r + 4));
                }
                other += "\n";
            }
            const Grid pasted = g.grid();
            messages.shown.clear();
            messages.answers = {false};
            view->setCurrentIndex(view->model()->index(0, columns.front()));
            EXPECT_FALSE(view->paste_text(other));
            EXPECT_EQ(
                messages.texts(),
                std::vector<std::string>{"The cells to be pasted over hold data. Overwrite them?"});
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_TRUE(messages.shown.back().yes_no);
            for (int r = 1; r <= rows; ++r) {
                for (int c : columns)
                    EXPECT_EQ(g.grid().cell(r, c), pasted.cell(r, c)) << r << "," << c;
            }
        }
        view->undo();
        for (int r = 1; r <= rows; ++r) {
            for (int c : columns) EXPECT_EQ(cell_text(view, r, c), before.cell(r, c));
        }
        view->redo();
        EXPECT_EQ(cell_text(view, 1, columns.front()),
                  sample(g.schema().column(columns.front()), 3));
        view->undo();

        // Past the last row: refused, nothing pasted.
        const int last = view->model()->rowCount();
        view->setCurrentIndex(view->model()->index(last - 1, columns.front()));
        messages.shown.clear();
        const QString three = block + block + block;
        EXPECT_FALSE(view->paste_text(three));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.last().find("Rows that do not fit: " + std::to_string(3 * rows - 1)),
                  std::string::npos)
            << messages.last();
        EXPECT_EQ(cell_text(view, last, columns.front()), before.cell(last, columns.front()));
        // Past the last column: refused too.
        view->setCurrentIndex(view->model()->index(0, columns.back()));
        messages.shown.clear();
        EXPECT_FALSE(view->paste_text("1\t1\t1"));
        EXPECT_NE(messages.last().find("columns that do not fit: 2"), std::string::npos);
        // A value a cell does not take is refused, quoted short.
        for (int c : columns) {
            const CellKind kind = g.schema().column(c).kind;
            if (kind != CellKind::CheckBox && kind != CellKind::FixedList) continue;
            view->setCurrentIndex(view->model()->index(0, c));
            messages.shown.clear();
            EXPECT_FALSE(view->paste_text(QString(500, 'q')));
            EXPECT_NE(messages.last().find(" does not take \"" + std::string(40, 'q') + "...\"."),
                      std::string::npos)
                << messages.last();
            EXPECT_EQ(messages.last().find(std::string(41, 'q')), std::string::npos);
            break;
        }

        // Insert and delete rows, each undone.
        // Tables of fixed rows (channels, bytes) have no row operations.
        const int key = g.schema().key_column;
        if (view->model()->rowCount() < 3 || key <= 0 || view->isColumnHidden(key)) continue;
        const std::string a = sample(g.schema().column(key), 5);
        const std::string b = sample(g.schema().column(key), 6);
        view->setCurrentIndex(view->model()->index(0, key));
        ASSERT_TRUE(view->paste_text(QString::fromStdString(a + "\n" + b)));
        const Grid filled = g.grid();
        w.set_current_row(1);
        w.Btn_InsRowClick();
        EXPECT_EQ(cell_text(view, 2, key), a);
        view->undo();
        EXPECT_EQ(cell_text(view, 1, key), a);
        EXPECT_EQ(cell_text(view, 2, key), b);
        messages.answers = {true};
        w.set_current_row(1);
        w.Btn_DelRowClick();
        EXPECT_EQ(cell_text(view, 1, key), b);
        view->undo();
        for (int r = 1; r < filled.rows(); ++r) {
            for (int c = 1; c < filled.cols(); ++c)
                ASSERT_EQ(g.grid().cell(r, c), filled.cell(r, c)) << r << "," << c;
        }
    }
    EXPECT_GT(asked, 0);
}

// The first grid with two text-like columns side by side (the KNX grid of
// the first product has several).
const GridCase& text_grid(const std::vector<GridCase>& grids, std::vector<int>& columns) {
    for (const GridCase& g : grids) {
        columns.clear();
        for (int c = 1; c < g.schema().cols(); ++c) {
            const ColumnSchema& s = g.schema().column(c);
            if (s.hidden || s.kind != CellKind::Text) continue;
            if (!columns.empty() && columns.back() != c - 1) columns.clear();
            columns.push_back(c);
            if (columns.size() == 2 && g.grid().rows() > 8) return g;
        }
    }
    ADD_FAILURE() << "no grid with two text columns side by side";
    return grids.front();
}

// Ctrl+C and Ctrl+V as keys, through the system clipboard: what a
// spreadsheet puts there pastes in, and what the grid copies comes out as
// tab-separated lines.
TEST_F(EveryGrid, ClipboardKeysExchangeBlocksWithSpreadsheets) {
    std::vector<int> columns;
    const GridCase& g = text_grid(grids, columns);
    OneGrid w(session, g);
    w.show();
    gui::TableView* view = w.view(0);
    const int a = columns[0], b = columns[1];
    QApplication::clipboard()->setText(QStringLiteral("x1\ty1\r\nx2\ty2\r\n"));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(2, a));
    press(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell_text(view, 3, a), "x1");
    EXPECT_EQ(cell_text(view, 3, b), "y1");
    EXPECT_EQ(cell_text(view, 4, a), "x2");
    EXPECT_EQ(cell_text(view, 4, b), "y2");

    QApplication::clipboard()->clear();
    view->selectionModel()->select(
        QItemSelection(view->model()->index(2, a), view->model()->index(3, b)),
        QItemSelectionModel::ClearAndSelect);
    press(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x1\ty1\nx2\ty2\n"));
    // Pasted lower down: the same block there; Ctrl+Z takes it back.
    view->setCurrentIndex(view->model()->index(6, a));
    press(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell_text(view, 7, a), "x1");
    EXPECT_EQ(cell_text(view, 8, b), "y2");
    press(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell_text(view, 7, a), g.grid().cell(7, a));
    EXPECT_NE(cell_text(view, 7, a), "x1");
    EXPECT_EQ(cell_text(view, 3, a), "x1");
    EXPECT_TRUE(messages.shown.empty()) << messages.last();
}

// The window's CSV files: the export is written whole (an old longer file
// leaves nothing behind), an import reads no file past the size a table
// can come to and says why.
TEST_F(EveryGrid, WindowCsvFilesAreWrittenWholeAndReadBounded) {
    std::vector<int> columns;
    const GridCase& g = text_grid(grids, columns);
    OneGrid w(session, g);
    w.show();
    gui::TableView* view = w.view(0);
    test::TempDir dir;
    const auto csv = dir / "grid.csv";
    test::write_text(csv, std::string(100000, 'z'));
    ASSERT_TRUE(view->export_csv(QString::fromStdString(csv.string())));
    EXPECT_EQ(test::read_text(csv), write_table_csv(g.schema(), g.grid(), TextTable()));
    EXPECT_FALSE(view->export_csv(QString::fromStdString((dir / "no" / "x.csv").string())));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.last().find("could not be read or written"), std::string::npos);

    const auto huge = dir / "huge.csv";
    test::write_text(huge, "");
    std::filesystem::resize_file(huge, kMaxCsvFileBytes + 1);
    messages.shown.clear();
    EXPECT_FALSE(view->import_csv(QString::fromStdString(huge.string())));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.last().find("huge.csv: it is larger than"), std::string::npos)
        << messages.last();
    EXPECT_FALSE(w.changed());
}

// The window's close button (QWidget::close) asks as Cancel does.
TEST_F(EveryGrid, TheCloseButtonAsksAfterAChange) {
    std::vector<int> columns;
    const GridCase& g = text_grid(grids, columns);
    OneGrid w(session, g);
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(messages.shown.empty());
    w.show();
    gui::TableView* view = w.view(0);
    view->setCurrentIndex(view->model()->index(0, columns[0]));
    ASSERT_TRUE(view->paste_text(QStringLiteral("changed")));
    messages.answers = {false};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Discard the changes?"});
    EXPECT_EQ(cell_text(view, 1, columns[0]), "changed");
    messages.answers = {true};
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(messages.shown.size(), 2u);
}

}  // namespace
}  // namespace vireon
