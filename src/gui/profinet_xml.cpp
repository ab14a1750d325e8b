#include "gui/profinet_xml.h"

#include <QFileInfo>
#include <QShowEvent>
#include <filesystem>

#include "descriptors/gsdml.h"
#include "gui/ui_common.h"

namespace vireon::gui {

TFProfinetFileName::TFProfinetFileName(Session& session, QWidget* parent)
    : QDialog(parent), created(QDate::currentDate()), session_(session) {
    setObjectName(QStringLiteral("TFProfinetFileName"));
    const DialogFrame frame = make_dialog_frame(this, session.info->sw_code, 540, 224);
    heading_ = frame.heading;
    label_ = frame.label;
    Btn_OK = frame.ok;
    Btn_Cancel = frame.cancel;
    auto column = [this](int x, int w, QLabel*& caption) {
        caption = new QLabel(this);
        caption->setGeometry(x, 96, w, 16);
    };
    column(16, 200, fixed1_caption_);
    column(222, 170, user_caption_);
    column(398, 126, fixed2_caption_);
    L_XML_Fix1 = new QLabel(this);
    L_XML_Fix1->setObjectName(QStringLiteral("L_XML_Fix1"));
    L_XML_Fix1->setGeometry(16, 116, 200, 22);
    E_XML_User = new QLineEdit(this);
    E_XML_User->setObjectName(QStringLiteral("E_XML_User"));
    E_XML_User->setGeometry(222, 116, 170, 22);
    L_XML_Fix2 = new QLabel(this);
    L_XML_Fix2->setObjectName(QStringLiteral("L_XML_Fix2"));
    L_XML_Fix2->setGeometry(398, 116, 126, 22);
    L_XML_Fix1->setText(qs(gsdml_fixed_part1(session.code())));
    L_XML_Fix2->setText(qs(gsdml_fixed_part2(created.year(), created.month(), created.day())));
    L_XML_Preview = new QLabel(this);
    L_XML_Preview->setObjectName(QStringLiteral("L_XML_Preview"));
    // The name exactly as it will be written: a long one wraps onto a second
    // line instead of being cut.
    L_XML_Preview->setTextFormat(Qt::PlainText);
    L_XML_Preview->setWordWrap(true);
    L_XML_Preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_XML_Preview->setGeometry(16, 142, 508, 2 * L_XML_Preview->fontMetrics().lineSpacing() + 4);
    connect(E_XML_User, &QLineEdit::textChanged, this, &TFProfinetFileName::show_preview);
    connect(Btn_OK, &QPushButton::clicked, this, &TFProfinetFileName::Btn_OKClick);
    connect(E_XML_User, &QLineEdit::returnPressed, this, &TFProfinetFileName::Btn_OKClick);
    Btn_OK->setAutoDefault(false);
    Btn_Cancel->setAutoDefault(false);
    Set_Lang();
}

void TFProfinetFileName::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[911]));
    heading_->setText(qs(t[912]));
    label_->setText(qs(t[913]));
    fixed1_caption_->setText(qs(t[914]));
    user_caption_->setText(qs(t[915]));
    fixed2_caption_->setText(qs(t[916]));
    Btn_OK->setText(qs(t[917]));
    Btn_Cancel->setText(qs(t[918]));
    show_preview();
}

void TFProfinetFileName::show_preview() {
    const auto name = compose_gsdml_name(session_.code(), E_XML_User->text().toStdString(),
                                         created.year(), created.month(), created.day());
    // A name that cannot be written shows as such rather than as a name.
    L_XML_Preview->setText(name ? qs(session_.texts[1765]) + qs(*name)
                                : qs(session_.texts[1765]) + QStringLiteral("-"));
}

void TFProfinetFileName::showEvent(QShowEvent* event) {
    // The user part stays as typed between showings.
    if (!event->spontaneous()) E_XML_User->setFocus();
    QDialog::showEvent(event);
}

void TFProfinetFileName::Btn_OKClick() {
    const auto name = compose_gsdml_name(session_.code(), E_XML_User->text().toStdString(),
                                         created.year(), created.month(), created.day());
    if (!name) {
        // The name goes into the file system: separators or reserved
        // characters would put the file elsewhere or fail on other systems.
        show_message(this, MessageKind::Error,
                     QStringLiteral("The user part cannot hold \\ / : * ? \" < > | or control "
                                    "characters."));
        return;
    }
    Name_File_XML = *name;
    accept();
}

void write_profinet_xml(QWidget* parent, Session& session, TFProfinetFileName& name_window) {
    if (name_window.exec() != QDialog::Accepted) return;
    const QString name = qs(name_window.Name_File_XML);
    const QString chosen =
        ask_save_path(parent, {qs(session.texts[911]), qs(session.conf.Conf_Path.string()), name,
                               QStringLiteral("PROFINET XML (") + name + QStringLiteral(")")});
    if (chosen.isEmpty()) return;
    // Only the folder of the chosen path counts: the file keeps its composed name.
    const std::filesystem::path folder = QFileInfo(chosen).absolutePath().toStdString();
    const std::filesystem::path target = folder / name_window.Name_File_XML;
    std::error_code ec;
    if (std::filesystem::exists(target, ec) &&
        !show_message(parent, Message(919, MessageKind::Confirmation), session.texts, true)) {
        return;
    }
    const WriteResult written =
        write_gsdml_file(session.code(), session.conf.files.FileName_ParGen, target);
    if (!written) {
        show_message(parent, MessageKind::Error, qs(written.error));
        return;
    }
    show_message(parent, file_written_message(target), session.texts);
}

}  // namespace vireon::gui
