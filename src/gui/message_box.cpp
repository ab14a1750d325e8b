#include "gui/message_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace vireon::gui {
namespace {

// A message longer than this is summed up; a summary never has more lines.
constexpr int kWholeLines = 12;
constexpr int kWholeChars = 900;
constexpr int kSummaryLines = 4;
constexpr int kTextWidth = 520;

QStyle::StandardPixmap icon_of(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error:
            return QStyle::SP_MessageBoxCritical;
        case MessageKind::Warning:
            return QStyle::SP_MessageBoxWarning;
        case MessageKind::Information:
            return QStyle::SP_MessageBoxInformation;
        case MessageKind::Confirmation:
            return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

}  // namespace

MessageParts split_message(const QString& text, bool keep_question) {
    const QStringList lines = text.split(u'\n');
    if (lines.size() <= kWholeLines && text.size() <= kWholeChars) return {text, {}};
    auto shortened = [](const QString& line) {
        return line.size() > 200 ? line.left(200) + QStringLiteral("…") : line;
    };
    // A question is the closing paragraph: it stays under the summary, beside
    // the buttons that answer it.
    QStringList question;
    qsizetype body_end = lines.size();
    if (keep_question) {
        qsizetype blank = lines.size() - 1;
        while (blank > 0 && !lines[blank].trimmed().isEmpty()) --blank;
        if (blank > 0 && blank + 1 < lines.size()) {
            body_end = blank;
            for (qsizetype i = blank + 1; i < lines.size() && question.size() < kSummaryLines; ++i)
                question << shortened(lines[i]);
        }
    }
    // The summary is the opening paragraph (the count, the title of the
    // findings), at most a few lines, each cut to a readable length.
    QStringList summary;
    for (qsizetype i = 0; i < body_end; ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty() && !summary.isEmpty()) break;
        if (summary.size() == kSummaryLines) break;
        summary << shortened(line);
    }
    if (summary.size() < body_end) summary << QStringLiteral("…");
    if (!question.isEmpty()) summary << QString() << question;
    return {summary.join(u'\n'), text};
}

std::unique_ptr<QDialog> make_message_box(QWidget* parent, MessageKind kind, const QString& text,
                                          bool yes_no) {
    auto box = std::make_unique<QDialog>(parent);
    box->setObjectName(QStringLiteral("MessageBox"));
    box->setWindowTitle(QStringLiteral("Vireon"));
    const MessageParts parts = split_message(text, yes_no);

    auto* icon = new QLabel(box.get());
    const int icon_size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(box->style()->standardIcon(icon_of(kind)).pixmap(icon_size, icon_size));
    icon->setAlignment(Qt::AlignTop);
    auto* summary = new QLabel(parts.summary, box.get());
    summary->setObjectName(QStringLiteral("Summary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary->setMinimumWidth(
        std::min(kTextWidth, summary->fontMetrics().horizontalAdvance(parts.summary) + 8));
    summary->setMaximumWidth(kTextWidth);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(summary, 1);

    auto* layout = new QVBoxLayout(box.get());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    const QRect screen =
        (parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
            ->availableGeometry();
    if (!parts.details.isEmpty()) {
        auto* details = new QPlainTextEdit(parts.details, box.get());
        details->setObjectName(QStringLiteral("Details"));
        details->setReadOnly(true);
        details->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Room for the box's frame, summary and buttons around the area.
        const int line = details->fontMetrics().lineSpacing();
        const int lines = int(parts.details.count(u'\n')) + 1;
        const int room = std::max(4 * line, screen.height() - 260);
        details->setFixedSize(std::min(kTextWidth + icon_size, screen.width() - 80),
                              std::min(room, std::max(6, lines + 1) * line + 12));
        layout->addWidget(details);
    }
    auto* buttons = new QDialogButtonBox(
        yes_no ? QDialogButtonBox::Yes | QDialogButtonBox::No : QDialogButtonBox::Ok, box.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box.get(), &QDialog::reject);
    if (yes_no) {
        buttons->button(QDialogButtonBox::No)->setDefault(true);
        buttons->button(QDialogButtonBox::No)->setFocus();
    } else {
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    }
    layout->addWidget(buttons);
    return box;
}

}  // namespace vireon::gui
