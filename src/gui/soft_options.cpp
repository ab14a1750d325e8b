#include "gui/soft_options.h"

#include <QEvent>
#include <QPixmap>
#include <QShowEvent>
#include <filesystem>

#include "gui/open_link.h"
#include "gui/ui_common.h"
#include "net/platform.h"
#include "net/version_query.h"
#include "options/languages.h"
#include "options/version_check.h"

namespace vireon::gui {

void set_update_link(QLabel* label, const Session& session, int text) {
    const QString target =
        net::web_endpoint(session.settings.Web_Endpoint) + qs(download_page_path(session.code()));
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(target.toHtmlEscaped(), qs(session.texts[text]).toHtmlEscaped()));
    label->setProperty("link_target", target);
    label->adjustSize();
}

namespace {

QLabel* make_label(QWidget* parent, const char* name, int x, int y) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    return l;
}

}  // namespace

TFSoftOptions::TFSoftOptions(Session& session, std::function<void()> change_language,
                             QWidget* parent)
    : QDialog(parent), session_(session), change_language_(std::move(change_language)) {
    setObjectName(QStringLiteral("TFSoftOptions"));
    apply_window_style(this);
    setFixedSize(509, 399);
    L_SW_Code = make_sw_code_label(this, session.info->sw_code);
    L_SW_Code->move(8, 4);
    L_SW_Desc = make_label(this, "L_SW_Desc", 8, 40);
    L_SW_Desc->setText(qs(session.info->sw_desc));
    L_SW_Desc->adjustSize();

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    PC_Options->setGeometry(8, 64, 493, 257);
    TS_Language = new QWidget;
    TS_Language->setObjectName(QStringLiteral("TS_Language"));
    PC_Options->addTab(TS_Language, QString());
    L_Sel_Lang = make_label(TS_Language, "L_Sel_Lang", 16, 10);
    for (int k = 0; k < kLanguageSlots; ++k) {
        const int x = k < 3 ? 24 : 256;
        const int y = 36 + (k % 3) * 56;
        I_L[std::size_t(k)] = make_label(TS_Language, QString("I_L%1").arg(k + 1).toLatin1(), x, y);
        I_L[std::size_t(k)]->resize(48, 48);
        I_L[std::size_t(k)]->setScaledContents(true);
        L_L[std::size_t(k)] =
            make_label(TS_Language, QString("L_L%1").arg(k + 1).toLatin1(), x + 56, y + 16);
        for (QLabel* l : {I_L[std::size_t(k)], L_L[std::size_t(k)]}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
    }
    Btn_Prev = new QPushButton(TS_Language);
    Btn_Prev->setObjectName(QStringLiteral("Btn_Prev"));
    Btn_Prev->setGeometry(16, 200, 90, 25);
    Btn_Next = new QPushButton(TS_Language);
    Btn_Next->setObjectName(QStringLiteral("Btn_Next"));
    Btn_Next->setGeometry(381, 200, 90, 25);
    L_Page_Lang = make_label(TS_Language, "L_Page_Lang", 112, 204);
    L_Page_Lang->resize(263, 18);
    L_Page_Lang->setAlignment(Qt::AlignCenter);
    connect(Btn_Prev, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Prev); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Next); });

    TS_Con_Options = new QWidget;
    TS_Con_Options->setObjectName(QStringLiteral("TS_Con_Options"));
    CB_En_Con = new QCheckBox(TS_Con_Options);
    CB_En_Con->setObjectName(QStringLiteral("CB_En_Con"));
    CB_En_Con->setGeometry(16, 16, 440, 22);
    CB_Update = new QCheckBox(TS_Con_Options);
    CB_Update->setObjectName(QStringLiteral("CB_Update"));
    CB_Update->setGeometry(40, 44, 416, 22);
    Btn_Check_Update = new QPushButton(TS_Con_Options);
    Btn_Check_Update->setObjectName(QStringLiteral("Btn_Check_Update"));
    Btn_Check_Update->setGeometry(16, 84, 200, 28);
    LL_Check_Update = make_label(TS_Con_Options, "LL_Check_Update", 16, 124);
    LL_Check_Update->hide();
    connect(LL_Check_Update, &QLabel::linkActivated, this,
            [this](const QString& target) { open_link(this, target, session_.texts); });
    connect(CB_En_Con, &QCheckBox::clicked, this, &TFSoftOptions::Update_CheckBox);
    connect(CB_Update, &QCheckBox::clicked, this, &TFSoftOptions::Update_CheckBox);
    connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    // Partner editions offer no update check.
    if (is_own_edition(session.code())) PC_Options->addTab(TS_Con_Options, QString());

    CB_Reopen = new QCheckBox(this);
    CB_Reopen->setObjectName(QStringLiteral("CB_Reopen"));
    CB_Reopen->setGeometry(16, 329, 477, 22);
    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(16, 359, 90, 28);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(403, 359, 90, 28);
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    query_ = new net::VersionQuery(this);
    connect(query_, &net::VersionQuery::finished, this, &TFSoftOptions::check_finished);
    Set_Lang();
}

void TFSoftOptions::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[38]));
    PC_Options->setTabText(0, qs(t[40]));
    if (PC_Options->count() > 1) PC_Options->setTabText(1, qs(t[41]));
    Btn_Prev->setText(qs(t[45]));
    Btn_Next->setText(qs(t[46]));
    CB_En_Con->setText(qs(t[47]));
    CB_Update->setText(qs(t[48]));
    Btn_Check_Update->setText(qs(t[49]));
    CB_Reopen->setText(qs(t[1764]));
    Btn_OK->setText(qs(t[50]));
    Btn_Cancel->setText(qs(t[51]));
    L_Sel_Lang->setText(qs(t[42]) + qs(Language_In_Use));
    L_Sel_Lang->adjustSize();
    L_Page_Lang->setText(qs(t[43]) + QString::number(Show_Page) + qs(t[44]) +
                         QString::number(language_pages(int(SL_Languages.size()))));
    // The line of the last check follows the language too.
    if (check_state_ != CheckState::None) show_check_state();
}

void TFSoftOptions::showEvent(QShowEvent* event) {
    // Restoring from minimized is no new showing.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TFSoftOptions::FormShow() {
    Language_In_Use = session_.settings.Lang_Name;
    Create_Lang_List();
    check_state_ = CheckState::None;
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(session_.settings.Enable_Internet);
    CB_Update->setChecked(session_.settings.Enable_Update);
    CB_Reopen->setChecked(session_.settings.Reopen_Last);
    Update_CheckBox();
}

void TFSoftOptions::Create_Lang_List() {
    SL_Languages = list_language_files(session_.folders.Language_Dir);
    Show_Page = 1;
    Update_Lang_Page(1);
}

void TFSoftOptions::Update_Lang_Page(int page) {
    const int pages = language_pages(int(SL_Languages.size()));
    Set_Lang();
    Btn_Prev->setVisible(page != 1);
    Btn_Next->setVisible(page < pages);
    const std::filesystem::path dir = session_.folders.Language_Dir;
    for (int k = 0; k < kLanguageSlots; ++k) {
        const std::size_t entry = std::size_t((page - 1) * kLanguageSlots + k);
        QLabel* flag = I_L[std::size_t(k)];
        QLabel* name = L_L[std::size_t(k)];
        if (entry >= SL_Languages.size()) {
            flag->hide();
            name->hide();
            continue;
        }
        const std::string file = SL_Languages[entry];
        const std::string language = file.substr(0, file.size() - 4);
        name->setText(qs(language));
        name->adjustSize();
        name->show();
        QPixmap picture;
        std::error_code ec;
        for (const std::filesystem::path& p :
             {dir / (language + ".bmp"), dir / "DefaultFlag.bmp"}) {
            if (std::filesystem::exists(p, ec) && picture.load(QString::fromStdString(p.string())))
                break;
        }
        flag->setPixmap(picture);
        flag->setVisible(!picture.isNull());
    }
}

void TFSoftOptions::Btn_NextClick(QPushButton* sender) {
    const int pages = language_pages(int(SL_Languages.size()));
    if (sender == Btn_Next && Show_Page + 1 <= pages) ++Show_Page;
    if (sender == Btn_Prev && Show_Page - 1 >= 1) --Show_Page;
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int slot) {
    const std::size_t entry = std::size_t((Show_Page - 1) * kLanguageSlots + slot - 1);
    if (slot < 1 || slot > kLanguageSlots || entry >= SL_Languages.size()) return;
    const std::string name = SL_Languages[entry].substr(0, SL_Languages[entry].size() - 4);
    Message question(54, MessageKind::Confirmation);
    question.literal(Language_In_Use).text(55).literal(name).text(56);
    if (!show_message(this, question, session_.texts, true)) return;
    Language_In_Use = name;
    // The texts follow the picked language now; the setting changes only
    // with OK, so the language of the settings is restored afterwards.
    const std::string kept = session_.settings.Lang_Name;
    session_.settings.Lang_Name = name;
    if (change_language_) {
        change_language_();
    } else {
        session_.set_language();
    }
    session_.settings.Lang_Name = kept;
    Update_Lang_Page(Show_Page);
}

bool TFSoftOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int k = 0; k < kLanguageSlots; ++k) {
            if (watched == I_L[std::size_t(k)] || watched == L_L[std::size_t(k)]) {
                LangClick(k + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSoftOptions::Update_CheckBox() {
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked() && !checking());
}

bool TFSoftOptions::checking() const {
    return query_->running();
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    // The request runs in the background; the label says a check is running.
    check_state_ = CheckState::Running;
    show_check_state();
    query_->start(net::web_endpoint(session_.settings.Web_Endpoint),
                  version_query_path(session_.code()));
    Update_CheckBox();
}

void TFSoftOptions::check_finished(const QString& reply) {
    if (!query_->failure().empty()) {
        // No answer is no news: the user learns that nothing was checked.
        check_state_ = CheckState::Failed;
    } else if (Check_Version(session_.code(), reply.toStdString())) {
        check_state_ = CheckState::NewVersion;
    } else {
        check_state_ = CheckState::NoUpdate;
    }
    show_check_state();
    Update_CheckBox();
}

void TFSoftOptions::show_check_state() {
    const TextTable& t = session_.texts;
    LL_Check_Update->setWordWrap(false);
    LL_Check_Update->setMinimumWidth(0);
    LL_Check_Update->setMaximumWidth(QWIDGETSIZE_MAX);
    switch (check_state_) {
        case CheckState::None:
            LL_Check_Update->hide();
            return;
        case CheckState::Running:
            LL_Check_Update->setTextFormat(Qt::PlainText);
            LL_Check_Update->setText(qs(t[49]) + QStringLiteral(" ..."));
            break;
        case CheckState::Failed:
            LL_Check_Update->setTextFormat(Qt::PlainText);
            LL_Check_Update->setText(qs(t[1749]) + qs(query_->failure().render(t)));
            LL_Check_Update->setWordWrap(true);
            LL_Check_Update->setFixedWidth(PC_Options->width() - 48);
            break;
        case CheckState::NewVersion:
            set_update_link(LL_Check_Update, session_, 52);
            break;
        case CheckState::NoUpdate:
            LL_Check_Update->setTextFormat(Qt::PlainText);
            LL_Check_Update->setText(qs(t[53]));
            break;
    }
    LL_Check_Update->adjustSize();
    LL_Check_Update->show();
}

void TFSoftOptions::Btn_OKClick() {
    session_.settings.Lang_Name = Language_In_Use;
    session_.settings.Enable_Internet = CB_En_Con->isChecked();
    session_.settings.Enable_Update = CB_Update->isChecked();
    session_.settings.Reopen_Last = CB_Reopen->isChecked();
    accept();
}

void TFSoftOptions::reject() {
    if (Language_In_Use != session_.settings.Lang_Name) {
        Language_In_Use = session_.settings.Lang_Name;
        if (change_language_) {
            change_language_();
        } else {
            session_.set_language();
        }
    }
    QDialog::reject();
}

}  // namespace vireon::gui
