// The message box: a short message shows whole; a long one (1,000 import
// findings) shows a summary and keeps every line in a scrolling area, and
// the box with its buttons fits the screen either way.

#include "gui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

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
        QPushButton* preset =
            buttons->button(c.yes_no ? QDialogButtonBox::No : QDialogButtonBox::Ok);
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

// A question after a long list (20 warnings before an update) stays in the
// summary, beside Yes and No; the whole list scrolls in the details.
TEST(MessageBox, QuestionStaysVisibleAfterALongList) {
    QStringList text{QStringLiteral("The configuration has warnings:"), QString()};
    for (int i = 1; i <= 20; ++i) {
        text << QStringLiteral(
                    "KNX_SetAccess.xml: Two rows fill the same bytes: KNX_in_Write "
                    "row %1 and KNX_in_Write row %2, bytes 4")
                    .arg(i)
                    .arg(i + 1);
    }
    text << QString() << QStringLiteral("Go on with the update anyway?");
    const QString whole = text.join(u'\n');
    const struct {
        bool yes_no;
        bool question_in_summary;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes_no);
        const auto box = make_message_box(nullptr, MessageKind::Warning, whole, c.yes_no);
        box->show();
        QApplication::processEvents();
        auto* summary = box->findChild<QLabel*>(QStringLiteral("Summary"));
        auto* details = box->findChild<QPlainTextEdit*>(QStringLiteral("Details"));
        ASSERT_TRUE(summary);
        ASSERT_TRUE(details);
        EXPECT_EQ(details->toPlainText(), whole);
        EXPECT_TRUE(summary->text().startsWith(QStringLiteral("The configuration has warnings:")));
        EXPECT_EQ(summary->text().endsWith(QStringLiteral("\n\nGo on with the update anyway?")),
                  c.question_in_summary)
            << summary->text().toStdString();
        EXPECT_LE(summary->text().count(u'\n'), 8);
        EXPECT_LE(box->frameGeometry().height(), 768 - 40);
    }
}

}  // namespace
}  // namespace vireon::gui
