#include "gui/header_hints.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

#include "core/text_table.h"
#include "gui/ui_common.h"

namespace vireon::gui {

HeaderHints::HeaderHints(QTableView* view, const TextTable& texts, std::vector<int> hints)
    : QObject(view), view_(view), texts_(texts), hints_(std::move(hints)) {
    view_->horizontalHeader()->viewport()->installEventFilter(this);
}

QString HeaderHints::hint(int column) const {
    if (column < 0 || column >= int(hints_.size()) || hints_[std::size_t(column)] < 0) return {};
    return qs(texts_.get(hints_[std::size_t(column)]));
}

bool HeaderHints::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = hint(view_->horizontalHeader()->logicalIndexAt(help->pos()));
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(help->globalPos(), text, view_->horizontalHeader()->viewport());
    }
    return true;
}

}  // namespace vireon::gui
