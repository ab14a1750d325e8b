#include "gui/new_project.h"

#include <QShowEvent>

#include "gui/ui_common.h"

namespace vireon::gui {

TFNew_Project::TFNew_Project(Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TFNew_Project"));
    const DialogFrame frame = make_dialog_frame(this, session.info->sw_code, 331, 162);
    heading_ = frame.heading;
    label_ = frame.label;
    Btn_OK = frame.ok;
    Btn_Cancel = frame.cancel;
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 88, 299, 22);
    // Enter in the name field presses OK, the default button.
    connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
    set_visual_tab_order(this);
    Set_Lang();
}

void TFNew_Project::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[25]));
    heading_->setText(qs(t[26]));
    label_->setText(qs(t[27]));
    Btn_OK->setText(qs(t[28]));
    Btn_Cancel->setText(qs(t[29]));
}

void TFNew_Project::showEvent(QShowEvent* event) {
    // A window restored from minimized is no new showing: keep what was typed.
    if (!event->spontaneous()) {
        E_New_Proj->clear();
        E_New_Proj->setFocus();
    }
    QDialog::showEvent(event);
}

void TFNew_Project::Btn_OKClick() {
    // The name is taken as typed: a configuration folder is named exactly so.
    const std::string name = E_New_Proj->text().toStdString();
    if (auto error = create_configuration(session_.folders.Projects_Dir, name)) {
        show_message(this, *error, session_.texts);
        return;
    }
    session_.create(name);
    accept();
}

}  // namespace vireon::gui
