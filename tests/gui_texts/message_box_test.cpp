// The message box: a short message shows whole; a long one (1,000 import
// findings) shows a summary and keeps every line in a scrolling area, and
// the box with its buttons fits the screen either way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/message_box.h"
#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

QString lines(int n, const QString& first) {
    QStringList out{first};
    for (int i = 1; i <= n; ++i) {
        out << QStringLiteral("Group address 1/1/%1: not imported, the table is full").arg(i);
    }
    return out.join(u'\n');
}

TEST(MessageBox, EveryMessageFitsTheScreenAndLosesNoLine) {
    struct Case {
        QString text;
        bool yes_no;
        bool scrolls;
    } cases[] = {
        {QStringLiteral("Error! Project not Valid"), false, false},
        {lines(5, QStringLiteral("50 rows imported, 5 skipped:")), true, false},
        {lines(950, QStringLiteral("50 rows imported, 950 skipped:")), false, true},
        {QString(3000, u'x'), false, true},  // one endless line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        const auto box = make_message_box(nullptr, MessageKind::Warning, c.text, c.yes_no);
        box->show();
        QApplication::processEvents();
        const QRect screen(0, 0, 1366, 768);
        EXPECT_LE(box->frameGeometry().width(), screen.width());
        EXPECT_LE(box->frameGeometry().height(), screen.height() - 40);
        auto* details = box->findChild<QPlainTextEdit*>(QStringLiteral("Details"));
        auto* summary = box->findChild<QLabel*>(QStringLiteral("Summary"));
        ASSERT_TRUE(summary);
        EXPECT_EQ(details != nullptr, c.scrolls);
        if (details) {
            EXPECT_EQ(details->toPlainText(), c.text);
            EXPECT_TRUE(c.text.startsWith(summary->text().section(u'\n', 0, 0).left(40)));
            EXPECT_LE(summary->text().count(u'\n'), 5);
        } else {
            EXPECT_EQ(summary->text(), c.text);
        }
        auto* buttons = box->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        for (QAbstractButton* b : buttons->buttons()) {
            EXPECT_TRUE(box->rect().contains(QRect(b->mapTo(box.get(), QPoint()), b->size())));
        }
        // Yes/No questions keep No as the answer of Enter.
        QPushButton* preset = buttons->button(c.yes_no ? QDialogButtonBox::No : QDialogButtonBox::Ok);
        ASSERT_TRUE(preset);
        EXPECT_TRUE(preset->isDefault());
    }
}

TEST(MessageBox, TestHandlersStillReceiveTheWholeText) {
    const QString text = lines(300, QStringLiteral("Findings:"));
    QString seen;
    set_message_handler([&](const ShownMessage& m) {
        seen = m.text;
        return true;
    });
    EXPECT_TRUE(show_message(nullptr, MessageKind::Error, text));
    set_message_handler({});
    EXPECT_EQ(seen, text);
}

}  // namespace
}  // namespace vireon::gui
