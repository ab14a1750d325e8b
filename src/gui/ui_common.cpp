#include "gui/ui_common.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "core/text_table.h"
#include "gui/message_box.h"

namespace vireon::gui {
namespace {
MessageHandler& handler() {
    static MessageHandler h;
    return h;
}
}  // namespace

void set_message_handler(MessageHandler h) {
    handler() = std::move(h);
}

namespace {
SaveDialogHandler& save_handler() {
    static SaveDialogHandler h;
    return h;
}
}  // namespace

void set_save_dialog_handler(SaveDialogHandler h) { save_handler() = std::move(h); }

QString ask_save_path(QWidget* parent, const SaveRequest& request) {
    if (save_handler()) return save_handler()(request);
    return QFileDialog::getSaveFileName(parent, request.caption,
                                        QDir(request.folder).filePath(request.file_name),
                                        request.filter);
}

bool show_message(QWidget* parent, MessageKind kind, const QString& text, bool yes_no) {
    if (handler()) return handler()({kind, text, yes_no});
    const std::unique_ptr<QDialog> box = make_message_box(parent, kind, text, yes_no);
    return box->exec() == QDialog::Accepted;
}

bool show_message(QWidget* parent, const Message& m, const TextTable& texts, bool yes_no) {
    return show_message(parent, m.kind, qs(m.render(texts)), yes_no);
}

QuestionAnswer show_question(QWidget* parent, MessageKind kind, const QString& text) {
    if (handler()) return handler()({kind, text, true}) ? QuestionAnswer::Yes : QuestionAnswer::No;
    const std::unique_ptr<QDialog> box = make_message_box(parent, kind, text, true);
    auto* buttons = box->findChild<QDialogButtonBox*>();
    if (!buttons)
        return box->exec() == QDialog::Accepted ? QuestionAnswer::Yes : QuestionAnswer::No;
    buttons->addButton(QDialogButtonBox::Cancel);
    // No and Cancel both reject the box: the button pressed tells them apart.
    QAbstractButton* pressed = nullptr;
    QObject::connect(buttons, &QDialogButtonBox::clicked, box.get(),
                     [&pressed](QAbstractButton* b) { pressed = b; });
    if (box->exec() == QDialog::Accepted) return QuestionAnswer::Yes;
    return pressed && pressed == buttons->button(QDialogButtonBox::No) ? QuestionAnswer::No
                                                                       : QuestionAnswer::Cancel;
}

Message file_written_message(const std::filesystem::path& file) {
    Message m(1766, MessageKind::Information);
    m.literal(file.filename().string()).text(1767).literal(file.parent_path().string()).text(1768);
    return m;
}

QString flat_button_style() {
    return QStringLiteral(
        "QPushButton { text-align: left; padding-left: 6px; border: 1px solid #b8b4a0;"
        " background: #fbfaf3; }"
        "QPushButton:hover { background: #87ceeb; }"
        "QPushButton:pressed { background: #ffa500; }");
}

void apply_window_style(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kCream);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(8);
    w->setFont(f);
}

QLabel* make_sw_code_label(QWidget* parent, std::string_view sw_code) {
    auto* label = new QLabel(qs(sw_code), parent);
    label->setObjectName(QStringLiteral("L_SW_Code"));
    QFont f = label->font();
    f.setPixelSize(32);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #6e6e6e;"));
    return label;
}

DialogFrame make_dialog_frame(QDialog* dialog, std::string_view sw_code, int width, int height) {
    apply_window_style(dialog);
    dialog->setFixedSize(width, height);
    make_sw_code_label(dialog, sw_code)->move(8, 4);
    DialogFrame f{new QLabel(dialog), new QLabel(dialog), new QPushButton(dialog),
                  new QPushButton(dialog)};
    f.heading->setGeometry(8, 44, width - 16, 16);
    QFont bold = f.heading->font();
    bold.setBold(true);
    f.heading->setFont(bold);
    f.label->setGeometry(16, 68, width - 32, 14);
    f.ok->setObjectName(QStringLiteral("Btn_OK"));
    f.ok->setGeometry(16, height - 40, 90, 28);
    f.cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    f.cancel->setGeometry(width - 106, height - 40, 90, 28);
    // Enter presses the focused button, otherwise OK.
    f.ok->setAutoDefault(true);
    f.cancel->setAutoDefault(true);
    f.ok->setDefault(true);
    QObject::connect(f.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return f;
}

namespace {

std::vector<QWidget*> in_reading_order(QWidget* window) {
    std::vector<std::pair<QPoint, QWidget*>> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Dialogs parented to this window are windows of their own.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || w->window() != window) {
            continue;
        }
        found.emplace_back(w->mapTo(window, QPoint(0, 0)), w);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    std::vector<QWidget*> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

}  // namespace

void set_visual_tab_order(QWidget* window) {
    const std::vector<QWidget*> order = in_reading_order(window);
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

QWidget* first_input(QWidget* window) {
    for (QWidget* w : in_reading_order(window)) {
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QCheckBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w);
        if (input && w->isVisibleTo(window) && w->isEnabled()) return w;
    }
    return nullptr;
}

void set_elided_text(QLabel* label, const QString& text) {
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width());
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

QIcon picture(Picture p, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(QColor(60, 90, 140), s / 10.0);
    g.setPen(pen);
    switch (p) {
        case Picture::New:
            g.setBrush(Qt::white);
            g.drawRect(QRectF(s * .2, s * .1, s * .6, s * .8));
            g.drawLine(QPointF(s * .5, s * .35), QPointF(s * .5, s * .65));
            g.drawLine(QPointF(s * .35, s * .5), QPointF(s * .65, s * .5));
            break;
        case Picture::Open:
            g.setBrush(QColor(240, 200, 90));
            g.drawRect(QRectF(s * .1, s * .3, s * .8, s * .55));
            g.drawRect(QRectF(s * .1, s * .2, s * .35, s * .12));
            break;
        case Picture::Settings:
            g.setBrush(QColor(180, 190, 210));
            g.drawEllipse(QRectF(s * .2, s * .2, s * .6, s * .6));
            g.drawEllipse(QRectF(s * .4, s * .4, s * .2, s * .2));
            break;
        case Picture::Table:
            g.setBrush(Qt::white);
            g.drawRect(QRectF(s * .1, s * .15, s * .8, s * .7));
            g.drawLine(QPointF(s * .1, s * .4), QPointF(s * .9, s * .4));
            g.drawLine(QPointF(s * .1, s * .62), QPointF(s * .9, s * .62));
            g.drawLine(QPointF(s * .4, s * .15), QPointF(s * .4, s * .85));
            break;
        case Picture::Update: {
            g.setBrush(QColor(90, 170, 90));
            QPainterPath arrow;
            arrow.moveTo(s * .5, s * .1);
            arrow.lineTo(s * .85, s * .5);
            arrow.lineTo(s * .62, s * .5);
            arrow.lineTo(s * .62, s * .9);
            arrow.lineTo(s * .38, s * .9);
            arrow.lineTo(s * .38, s * .5);
            arrow.lineTo(s * .15, s * .5);
            arrow.closeSubpath();
            g.drawPath(arrow);
            break;
        }
        case Picture::Info:
            g.setBrush(QColor(80, 130, 200));
            g.drawEllipse(QRectF(s * .1, s * .1, s * .8, s * .8));
            g.setPen(QPen(Qt::white, s / 9.0));
            g.drawLine(QPointF(s * .5, s * .45), QPointF(s * .5, s * .72));
            g.drawPoint(QPointF(s * .5, s * .3));
            break;
        case Picture::Options:
            g.setBrush(QColor(150, 150, 150));
            for (int i = 0; i < 3; ++i) {
                const qreal y = s * (.25 + .25 * i);
                g.drawLine(QPointF(s * .15, y), QPointF(s * .85, y));
                g.drawEllipse(QPointF(s * (.3 + .2 * i), y), s * .08, s * .08);
            }
            break;
        case Picture::Close:
            g.setBrush(QColor(200, 70, 60));
            g.drawEllipse(QRectF(s * .1, s * .1, s * .8, s * .8));
            g.setPen(QPen(Qt::white, s / 9.0));
            g.drawLine(QPointF(s * .33, s * .33), QPointF(s * .67, s * .67));
            g.drawLine(QPointF(s * .67, s * .33), QPointF(s * .33, s * .67));
            break;
        case Picture::Scan:
            g.setBrush(Qt::NoBrush);
            g.drawEllipse(QRectF(s * .15, s * .15, s * .5, s * .5));
            g.drawLine(QPointF(s * .58, s * .58), QPointF(s * .88, s * .88));
            break;
        case Picture::File:
            g.setBrush(Qt::white);
            g.drawRect(QRectF(s * .2, s * .1, s * .6, s * .8));
            g.drawLine(QPointF(s * .3, s * .35), QPointF(s * .7, s * .35));
            g.drawLine(QPointF(s * .3, s * .55), QPointF(s * .7, s * .55));
            break;
    }
    return QIcon(pm);
}

namespace {
QPixmap logo(int w, int h, const QColor& colour, const QString& word) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(colour);
    g.setPen(Qt::NoPen);
    const int d = std::min(w, h);
    g.drawEllipse(QRect(0, 0, d, d));
    g.setPen(Qt::white);
    QFont f(QStringLiteral("Verdana"));
    f.setBold(true);
    f.setPixelSize(d / 2);
    g.setFont(f);
    g.drawText(QRect(0, 0, d, d), Qt::AlignCenter, word.left(1));
    if (w > d + 10) {
        g.setPen(colour);
        f.setPixelSize(h / 2);
        g.setFont(f);
        g.drawText(QRect(d + 6, 0, w - d - 6, h), Qt::AlignVCenter | Qt::AlignLeft, word);
    }
    return pm;
}
}  // namespace

QPixmap maker_logo(int w, int h) {
    return logo(w, h, QColor(0, 102, 153), QStringLiteral("Corvane"));
}
QPixmap partner_logo(int w, int h) {
    return logo(w, h, QColor(153, 51, 51), QStringLiteral("Halvern"));
}
QString maker_web_address() {
    return QStringLiteral("www.corvane.com");
}

}  // namespace vireon::gui
