// The "N" column of every grid stays in front when the grid scrolls
// sideways: a second view over the same model and selection shows only that
// column and lies over the left edge of the grid, scrolling up and down with
// it. Clicks on it reach the grid as clicks on "N"; it never takes the focus,
// so the keys stay with the grid.

#include <QHeaderView>
#include <QScrollBar>

#include "gui/table_model.h"

namespace vireon::gui {

void TableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    if (!frozen_) {
        frozen_ = new QTableView(this);
        frozen_->setObjectName(QStringLiteral("frozen_n"));
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setWordWrap(false);
        frozen_->verticalHeader()->hide();
        frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen_->horizontalHeader()->setHighlightSections(false);
        frozen_->setItemDelegate(itemDelegate());
        frozen_->setStyleSheet(QStringLiteral("QTableView#frozen_n { border: none; }"));
        // Sideways scrolling by pixels: scrolled by whole columns, the first
        // column in view would sit under "N".
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int section, int, int size) {
                    if (section != 0) return;
                    frozen_->setColumnWidth(0, size);
                    place_frozen();
                });
        connect(frozen_, &QAbstractItemView::clicked, this, &QAbstractItemView::clicked);
        connect(frozen_, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) {
            setCurrentIndex(i);
            setFocus(Qt::MouseFocusReason);
        });
    }
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    frozen_->setSelectionMode(selectionMode());
    place_frozen();
}

void TableView::place_frozen() {
    if (!frozen_ || !model()) return;
    for (int c = 1; c < model()->columnCount(); ++c) frozen_->setColumnHidden(c, true);
    const int width = isColumnHidden(0) ? 0 : columnWidth(0);
    frozen_->setVisible(width > 0 && model()->columnCount() > 0);
    if (width <= 0) return;
    frozen_->setColumnWidth(0, width);
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->setGeometry(frameWidth() + verticalHeader()->width(), frameWidth(), width,
                         viewport()->height() + horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    frozen_->raise();
}

void TableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    place_frozen();
}

void TableView::updateGeometries() {
    QTableView::updateGeometries();
    place_frozen();
}

void TableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    // A cell right of "N" is brought out from under it.
    if (!index.isValid() || index.column() == 0 || !frozen_ || !frozen_->isVisible()) return;
    const QRect cell = visualRect(index);
    const int covered = frozen_->width() - cell.left();
    if (covered > 0) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
    }
}

}  // namespace vireon::gui
