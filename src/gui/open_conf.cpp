#include "gui/open_conf.h"

#include <QShowEvent>

#include "gui/ui_common.h"

namespace vireon::gui {

TFOpenConf::TFOpenConf(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TFOpenConf"));
    const DialogFrame frame = make_dialog_frame(this, session.info->sw_code, 377, 351);
    heading_ = frame.heading;
    label_ = frame.label;
    Btn_OK = frame.ok;
    Btn_Cancel = frame.cancel;
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(16, 86, 345, 214);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Name_Conf = item->text().toStdString(); });
    // The keyboard picks as the mouse does.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < SL.size()) Name_Conf = SL[std::size_t(row)];
    });
    set_visual_tab_order(this);
    Set_Lang();
}

void TFOpenConf::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[33]));
    heading_->setText(qs(t[34]));
    label_->setText(qs(t[35]));
    Btn_OK->setText(qs(t[36]));
    Btn_Cancel->setText(qs(t[37]));
}

void TFOpenConf::Load_Existing_Configuration() {
    Name_Conf.clear();
    SL = vireon::Load_Existing_Configuration(session_.folders.Projects_Dir);
    ListBox1->clear();
    for (const std::string& name : SL) ListBox1->addItem(qs(name));
    const int found = Search_Open_Conf(SL, session_.conf.is_open() ? session_.conf.Conf_Name : "");
    const int pick = found >= 0 ? found : (SL.empty() ? -1 : 0);
    if (pick >= 0) {
        ListBox1->setCurrentRow(pick);
        Name_Conf = SL[std::size_t(pick)];
    }
}

void TFOpenConf::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        Load_Existing_Configuration();
        ListBox1->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

}  // namespace vireon::gui
