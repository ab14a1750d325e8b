#include "gui/about.h"

#include <QEvent>
#include <algorithm>

#include "core/text_table.h"
#include "gui/open_link.h"
#include "gui/ui_common.h"
#include "net/platform.h"
#include "net/version_query.h"

namespace vireon::gui {
namespace {
QLabel* fixed_label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    return l;
}
}  // namespace

TFAbout::TFAbout(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TFAbout"));
    apply_window_style(this);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(406, 148);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(32, 24, 81, 81);
    Image2->setPixmap(maker_logo(81, 81));
    I_Halvern = new QLabel(this);
    I_Halvern->setObjectName(QStringLiteral("I_Halvern"));
    I_Halvern->setGeometry(32, 24, 81, 81);
    I_Halvern->setPixmap(partner_logo(81, 81));
    QLabel* title = fixed_label(this, "Label1", QStringLiteral("Software Vireon "), 128, 24);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    Label2 = fixed_label(this, "Label2", QString(), 128, 39);
    Label6 = fixed_label(this, "Label6", QString(), 128, 62);
    Label9 = fixed_label(this, "Label9", QString(), 240, 62);
    Label3 = fixed_label(this, "Label3", QString(), 128, 77);
    Label10 = fixed_label(this, "Label10", QString(), 240, 77);
    Label8 = fixed_label(this, "Label8", QString(), 128, 93);
    Label12 = fixed_label(this, "Label12", QString(), 240, 93);
    Label4 = fixed_label(this, "Label4", maker_web_address(), 297, 131);
    Label4->setCursor(Qt::PointingHandCursor);
    LbButton1 = new QPushButton(QStringLiteral("OK"), this);
    LbButton1->setObjectName(QStringLiteral("LbButton1"));
    LbButton1->setGeometry(32, 115, 81, 25);
    connect(LbButton1, &QPushButton::clicked, this, &QDialog::accept);
    for (QLabel* l : {Image2, Label4, I_Halvern}) l->installEventFilter(this);
    Set_Lang();
}

void TFAbout::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[1760]));
    Label6->setText(qs(t[1761]));
    Label3->setText(qs(t[1762]));
    Label8->setText(qs(t[1763]));
    LbButton1->setText(qs(t[36]));
    // The values start after the longest caption of the language.
    int right = 240;
    for (QLabel* l : {Label6, Label3, Label8}) {
        l->adjustSize();
        right = std::max(right, l->x() + l->width() + 6);
    }
    for (QLabel* l : {Label9, Label10, Label12}) l->move(right, l->y());
}

void TFAbout::showEvent(QShowEvent* event) {
    const VariantInfo& v = *session_.info;
    const bool own = is_own_edition(v.code);
    Image2->setVisible(own);
    Label4->setVisible(own);
    I_Halvern->setVisible(!own);
    Label2->setText(qs(v.sw_desc));
    Label9->setText(qs(v.sw_code));
    Label10->setText(qs(v.version_text));
    Label12->setText(qs(v.manual_code));
    for (QLabel* l : {Label2, Label9, Label10, Label12}) l->adjustSize();
    setFixedSize(406, 148);
    QDialog::showEvent(event);
}

bool TFAbout::logo_click() {
    const std::string path = product_page_path(session_.code());
    if (path.empty()) return false;
    open_link(this, net::web_endpoint(session_.settings.Web_Endpoint) + qs(path), session_.texts);
    return true;
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == Image2 || watched == Label4 || watched == I_Halvern)) {
        logo_click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vireon::gui
