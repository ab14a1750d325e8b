#pragma once
// Drives a table window the way a user does: clicks into cells, types into
// the delegates' editors, answers message boxes.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <deque>
#include <string>
#include <vector>

#include "gui/table_model.h"
#include "gui/ui_common.h"
#include "message_recorder.h"

namespace vireon::test {


inline QModelIndex cell_index(gui::TableView* view, int grid_row, int col) {
    return view->model()->index(gui::TableModel::model_row(grid_row), col);
}

inline void send_key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// A left click in the middle of a cell, as the mouse delivers it.
inline void click_cell(gui::TableView* view, int grid_row, int col) {
    const QModelIndex index = cell_index(view, grid_row, col);
    view->scrollTo(index);
    const QPointF at = view->visualRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
}

// Opens the cell's editor, returns it (nullptr for cells without one).
inline QWidget* open_editor(gui::TableView* view, int grid_row, int col) {
    const QModelIndex index = cell_index(view, grid_row, col);
    view->setCurrentIndex(index);
    view->edit(index);
    return view->editor_at(index);
}

// Types `text` into a text cell or an editable drop-down and presses Enter.
inline bool type_into(gui::TableView* view, int grid_row, int col, const QString& text) {
    QWidget* editor = open_editor(view, grid_row, col);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->isEditable()) {
        combo->setEditText(text);
    } else {
        return false;
    }
    send_key(editor, Qt::Key_Return);
    return true;
}

// Picks `choice` from a fixed drop-down; false when the list lacks it.
inline bool pick(gui::TableView* view, int grid_row, int col, const QString& choice) {
    // Lists of numbers take typing too, so their editor is editable.
    auto* combo = qobject_cast<QComboBox*>(open_editor(view, grid_row, col));
    if (!combo || (combo->isEditable() && !combo->property("vireon_numeric").toBool())) return false;
    const int i = combo->findText(choice);
    if (i < 0) return false;
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    return true;
}

inline std::string cell_text(gui::TableView* view, int grid_row, int col) {
    return cell_index(view, grid_row, col).data(Qt::EditRole).toString().toStdString();
}

}  // namespace vireon::test
