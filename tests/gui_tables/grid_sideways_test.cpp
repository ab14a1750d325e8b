// The "N" column stays in front while a wide grid scrolls sideways, moves up
// and down with the grid, and a click on it still selects the row.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>

#include "core/session.h"
#include "gui/knx_access.h"
#include "table_driver.h"
#include "temp_dir.h"

namespace vireon {
namespace {

using namespace test;

void key(QWidget* target, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

class GridSideways : public ::testing::Test {
  protected:
    void SetUp() override {
        session.info = &variant(13);
        session.conf.open(dir.path(), "Conf");
        std::filesystem::create_directories(dir / "Conf");
        window = std::make_unique<gui::TFKNXAccess>(session);
        window->show();
        // Narrower than the grid's columns: there is something to scroll.
        window->resize(window->minimumSizeHint().width(), 420);
        QApplication::processEvents();
        view = window->ACG_KNX_in_Write();
        frozen = view->frozen_view();
    }
    // Where the "N" cell of a grid row is drawn, in the grid's viewport.
    QRect n_cell(int grid_row) const {
        const QRect r = frozen->visualRect(cell_index(view, grid_row, 0));
        return QRect(view->viewport()->mapFromGlobal(frozen->viewport()->mapToGlobal(r.topLeft())),
                     r.size());
    }

    TempDir dir;
    Session session;
    MessageRecorder messages;
    std::unique_ptr<gui::TFKNXAccess> window;
    gui::TableView* view = nullptr;
    QTableView* frozen = nullptr;
};

TEST_F(GridSideways, NumberColumnStaysInFrontAndFollowsTheRows) {
    ASSERT_NE(frozen, nullptr);
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0)
        << "the grid must be wider than the window";
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), view->columnWidth(0));
    EXPECT_EQ(frozen->model()->headerData(0, Qt::Horizontal).toString(), "N");

    // End goes to the last column: the grid scrolls, "N" does not.
    key(view, Qt::Key_End);
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
    EXPECT_LT(view->visualRect(cell_index(view, 1, 0)).right(), 0);
    EXPECT_EQ(n_cell(1).left(), 0);
    EXPECT_TRUE(frozen->isVisible());

    // Back to the first field by keys: it comes out from under "N".
    key(view, Qt::Key_Home);
    key(view, Qt::Key_Right);
    EXPECT_EQ(view->currentIndex().column(), 1);
    EXPECT_GE(view->visualRect(view->currentIndex()).left(), frozen->width());

    // Page Down: the numbers scroll with their rows.
    for (int i = 0; i < 3; ++i) key(view, Qt::Key_PageDown);
    const int row = gui::TableModel::grid_row(view->currentIndex().row());
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), view->verticalScrollBar()->value());
    EXPECT_EQ(n_cell(row).top(), view->visualRect(view->currentIndex()).top());
}

TEST_F(GridSideways, ClickOnTheFrozenNumberSelectsTheRowAndKeepsTheKeys) {
    key(view, Qt::Key_End);
    const QPoint at = frozen->visualRect(cell_index(view, 3, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, frozen->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frozen->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, frozen->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frozen->viewport(), &release);

    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), view->model()->columnCount());
    for (const QModelIndex& i : selected) EXPECT_EQ(gui::TableModel::grid_row(i.row()), 3);
    EXPECT_EQ(gui::TableModel::grid_row(view->currentIndex().row()), 3);
    EXPECT_EQ(frozen->focusPolicy(), Qt::NoFocus);
    // The grid's keys go on from the clicked row.
    key(view, Qt::Key_Down);
    EXPECT_EQ(gui::TableModel::grid_row(view->currentIndex().row()), 4);
}

}  // namespace
}  // namespace vireon
