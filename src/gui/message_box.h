#pragma once
// The one message box of the program. A short message shows whole; a long
// one (import results, check findings, update reasons) shows its first lines
// and keeps the whole text in a scrolling area, so that the box and its
// buttons always fit the screen.

#include <QString>
#include <memory>

#include "core/message.h"

class QDialog;
class QWidget;

namespace vireon::gui {

struct MessageParts {
    QString summary;  // shown at once
    QString details;  // the whole text in the scrolling area; empty: none
};
// `keep_question`: the closing paragraph (after the last blank line) is the
// question the box asks; a summed-up text keeps it at the summary's end.
MessageParts split_message(const QString& text, bool keep_question = false);

// The box, not yet shown: "Details" is the scrolling area (when there is
// one) and its buttons are Qt's standard OK or Yes/No, in the language of
// the program's translators. A Yes/No box keeps its question (the closing
// paragraph) in the summary.
std::unique_ptr<QDialog> make_message_box(QWidget* parent, MessageKind kind, const QString& text,
                                          bool yes_no);

}  // namespace vireon::gui
