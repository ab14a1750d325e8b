#include "gui/main_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMouseEvent>
#include <algorithm>
#include <array>
#include <filesystem>

#include "compiler/bank_files.h"
#include "compiler/compile.h"
#include "gui/about.h"
#include "gui/memory_map.h"
#include "gui/new_project.h"
#include "gui/open_conf.h"
#include "gui/open_link.h"
#include "gui/qt_language.h"
#include "gui/soft_options.h"
#include "gui/ui_common.h"
#include "gui/windows.h"
#include "net/platform.h"
#include "net/version_query.h"
#include "options/version_check.h"

namespace vireon::gui {
namespace {

constexpr int kClientWidth = 694;
constexpr int kRowPitch = 44;
int button_top(int row) {
    return 112 + kRowPitch * (row - 1);
}
int label_top(int row) {
    return 128 + kRowPitch * (row - 1);
}

// The windows whose captions follow a language change, in the order they
// are refreshed.
constexpr std::array<const char*, 23> kLanguageOrder{"TFVireoneFirmWare",
                                                     "TFBootTCP",
                                                     "TFNew_Project",
                                                     "TFOpenConf",
                                                     "TFSoftOptions",
                                                     "TFParGen",
                                                     "TFKNXAccess",
                                                     "TFSetAccess",
                                                     "TFModbus_TCP_Master_Set_Access",
                                                     "TFCAN_Rec_Frames",
                                                     "TFCAN_Send_Frame",
                                                     "TF_Rec_Info",
                                                     "TF_Sen_Info",
                                                     "TFSet_SDO_Server_Access",
                                                     "TFSet_SDO_Client_Access",
                                                     "TFSet_PDO_Access",
                                                     "TFDNet",
                                                     "TFDefOffset",
                                                     "TFReceiveJ1939",
                                                     "TFTransmitJ1939",
                                                     "TFDMXDefVal",
                                                     "TFReceiveNMEA",
                                                     "TFTransmitNMEA"};

Picture picture_of(StepButton b) {
    switch (b) {
        case StepButton::New:
            return Picture::New;
        case StepButton::Open:
            return Picture::Open;
        case StepButton::Prm_Gen:
            return Picture::Settings;
        case StepButton::CANopen_EDS:
        case StepButton::PROFINET_XML:
            return Picture::File;
        case StepButton::CreateBin:
            return Picture::Update;
        default:
            return Picture::Table;
    }
}

QLabel* grey_label(QWidget* parent, const char* name, bool bold) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("color: #6e6e6e;"));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QPushButton* header_button(QWidget* parent, const char* name, Picture p, int left) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 8, 50, 50);
    b->setIcon(picture(p, 36));
    b->setIconSize(QSize(36, 36));
    b->setFlat(true);
    return b;
}

}  // namespace

QString button_caption(const std::string& text) {
    QString s = qs(text);
    if (!s.contains(QStringLiteral("&&"))) s.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return s;
}

TFVireoneFirmWare::TFVireoneFirmWare(Session& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("TFVireoneFirmWare"));
    FormCreate();
}

TFVireoneFirmWare::~TFVireoneFirmWare() = default;

void TFVireoneFirmWare::FormCreate() {
    apply_window_style(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const VariantInfo& v = *session_.info;

    L_SW_Code = make_sw_code_label(this, v.sw_code);
    L_SW_Code->move(16, 8);
    L_SW_Desc = grey_label(this, "L_SW_Desc", true);
    L_SW_Desc->setText(qs(v.sw_desc));
    L_SW_Desc->move(16, 42);
    LL_Update = new QLabel(this);
    LL_Update->setObjectName(QStringLiteral("LL_Update"));
    LL_Update->move(208, 19);
    LL_Update->hide();

    Btn_Info = header_button(this, "Btn_Info", Picture::Info, 516);
    Btn_Opz = header_button(this, "Btn_Opz", Picture::Options, 574);
    Btn_Close = header_button(this, "Btn_Close", Picture::Close, 632);

    L_Begin = grey_label(this, "L_Begin", true);
    L_Begin->move(16, 84);
    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(80, 70, 348, 36);
    Shape2->setStyleSheet(QStringLiteral("QFrame#Shape2 { border: 1px solid silver; }"));
    L_Name_Conf = new QLabel(this);
    L_Name_Conf->setObjectName(QStringLiteral("L_Name_Conf"));
    L_Name_Conf->setGeometry(87, 75, 336, 13);
    L_Name_Conf_L2 = new QLabel(this);
    L_Name_Conf_L2->setObjectName(QStringLiteral("L_Name_Conf_L2"));
    L_Name_Conf_L2->setGeometry(87, 88, 336, 14);

    Btn_ScanDecode = new QPushButton(this);
    Btn_ScanDecode->setObjectName(QStringLiteral("Btn_ScanDecode"));
    Btn_ScanDecode->setGeometry(516, 70, 166, 36);
    Btn_ScanDecode->setIcon(picture(Picture::Scan));
    Btn_ScanDecode->setStyleSheet(flat_button_style());
    Btn_ScanDecode->hide();

    for (int r = 1; r <= 8; ++r) {
        QLabel* l = grey_label(this, ("L_Step_" + std::to_string(r)).c_str(), true);
        l->move(16, label_top(r));
        l->hide();
        step_labels_.push_back(l);
    }
    for (const StepButtonInfo& info : all_step_buttons()) {
        auto* b = new QPushButton(this);
        b->setObjectName(qs(info.control));
        b->resize(170, 36);
        b->setIcon(picture(picture_of(info.id)));
        b->setStyleSheet(flat_button_style());
        b->hide();
        step_buttons_[info.id] = b;
    }
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::HLine);
    Shape1->setStyleSheet(QStringLiteral("color: silver;"));

    L_Corvane = grey_label(this, "L_Corvane", true);
    L_Corvane->setText(maker_web_address());
    L_Corvane->setCursor(Qt::PointingHandCursor);
    L_Corvane->installEventFilter(this);
    L_Corvane->hide();
    I_Halvern = new QLabel(this);
    I_Halvern->setObjectName(QStringLiteral("I_Halvern"));
    I_Halvern->setPixmap(partner_logo(238, 51));
    I_Halvern->resize(238, 51);
    I_Halvern->hide();

    apply_variant_layout();
    setWindowTitle(qs(v.title_text));
    Timer_Update.setInterval(60000);
    Timer_Update.setSingleShot(false);
    Timer_Update.stop();
    if (session_.settings.update_timer_enabled()) Timer_Update.start();
    update_query_ = new net::VersionQuery(this);
    connect(&Timer_Update, &QTimer::timeout, this, &TFVireoneFirmWare::Timer_UpdateTimer);
    connect(update_query_, &net::VersionQuery::finished, this, [this](const QString& reply) {
        if (Check_Version(session_.code(), reply.toStdString())) {
            set_update_link(LL_Update, session_, 19);
            LL_Update->show();
        } else {
            LL_Update->hide();
        }
        Timer_Update.setInterval(7200000);
        Timer_Update.start();
    });
    connect(LL_Update, &QLabel::linkActivated, this,
            [this](const QString& target) { open_link(this, target, session_.texts); });

    register_language_window("TFVireoneFirmWare", [this] { Set_Lang(); });
    new_project_ = new TFNew_Project(session_, this);
    register_language_window("TFNew_Project", [this] { new_project_->Set_Lang(); });
    open_conf_ = new TFOpenConf(session_, this);
    register_language_window("TFOpenConf", [this] { open_conf_->Set_Lang(); });
    about_ = new TFAbout(session_, this);
    register_language_window("TFAbout", [this] { about_->Set_Lang(); });
    apply_qt_language(session_.settings.Lang_Name);
    create_windows(*this);

    show_configuration_labels();
    Set_Lang();
    set_visual_tab_order(this);

    const std::array<QPushButton*, 4> header{Btn_Info, Btn_Opz, Btn_Close, Btn_ScanDecode};
    for (QPushButton* b : header) {
        connect(b, &QPushButton::clicked, this, [this, b] { Btn_Click(b); });
    }
    for (auto& [id, b] : step_buttons_) {
        connect(b, &QPushButton::clicked, this, [this, b = b] { Btn_Click(b); });
    }
}

void TFVireoneFirmWare::apply_variant_layout() {
    const VariantInfo& v = *session_.info;
    const int rows = static_cast<int>(v.rows.size());
    for (int r = 1; r <= rows; ++r) {
        step_labels_[std::size_t(r - 1)]->show();
        const auto& row = v.rows[std::size_t(r - 1)];
        for (std::size_t i = 0; i < row.size(); ++i) {
            QPushButton* b = step_buttons_.at(row[i]);
            b->move(i == 0 ? 80 : 258, button_top(r));
            b->show();
        }
    }
    QLabel* last = step_labels_[std::size_t(rows - 1)];
    if (is_own_edition(v.code)) {
        L_Corvane->adjustSize();
        L_Corvane->move(565, last->y());
        L_Corvane->show();
    } else {
        I_Halvern->move(444, last->y() - 38);
        I_Halvern->show();
    }
    Btn_ScanDecode->setVisible(Is_MBus_Variant(v.code));
    const int update_top = button_top(rows);
    Shape1->setGeometry(10, update_top + 51, 674, 1);
    setFixedSize(kClientWidth, update_top + 152);
}

void TFVireoneFirmWare::show_configuration_labels() {
    const TextTable& t = session_.texts;
    // A long name is cut to the frame; its tooltip holds the whole name.
    if (session_.conf.is_open()) {
        set_elided_text(L_Name_Conf, qs(t[11]));
        set_elided_text(L_Name_Conf_L2, qs(session_.conf.Conf_Name));
    } else {
        set_elided_text(L_Name_Conf, qs(t[9]));
        set_elided_text(L_Name_Conf_L2, qs(t[10]));
    }
}

void TFVireoneFirmWare::Set_Lang() {
    const TextTable& t = session_.texts;
    // The state of the configuration is a caption too.
    show_configuration_labels();
    L_Begin->setText(qs(t[0]));
    L_Begin->adjustSize();
    for (int r = 1; r <= 8; ++r) {
        step_labels_[std::size_t(r - 1)]->setText(qs(t[r]));
        step_labels_[std::size_t(r - 1)]->adjustSize();
    }
    Btn_Info->setToolTip(qs(t[12]));
    Btn_Opz->setToolTip(qs(t[13]));
    Btn_Close->setToolTip(qs(t[14]));
    for (const StepButtonInfo& info : all_step_buttons()) {
        step_buttons_.at(info.id)->setText(button_caption(t[info.caption]));
    }
    Btn_ScanDecode->setText(button_caption(t[972]));
    // The link to a newer version, when one is offered, follows the language.
    if (!LL_Update->isHidden()) set_update_link(LL_Update, session_, 19);
}

void TFVireoneFirmWare::register_language_window(const std::string& name,
                                                 std::function<void()> set_lang) {
    language_windows_.emplace_back(name, std::move(set_lang));
}

void TFVireoneFirmWare::Change_Language() {
    session_.set_language();
    apply_qt_language(session_.settings.Lang_Name);
    for (const char* name : kLanguageOrder) {
        for (auto& [registered, set_lang] : language_windows_) {
            if (registered == name) set_lang();
        }
    }
    // Windows outside the traditional list follow too, in the order they
    // registered, so that no window keeps the captions of the old language.
    for (auto& [registered, set_lang] : language_windows_) {
        if (std::find(kLanguageOrder.begin(), kLanguageOrder.end(), registered) ==
            kLanguageOrder.end()) {
            set_lang();
        }
    }
}

QPushButton* TFVireoneFirmWare::button(const std::string& control) const {
    return findChild<QPushButton*>(QString::fromStdString(control));
}

void TFVireoneFirmWare::set_action(const std::string& control, std::function<void()> action) {
    if (QPushButton* b = button(control)) actions_[b] = std::move(action);
}

void TFVireoneFirmWare::Btn_Click(QPushButton* sender) {
    if (sender == step_buttons_.at(StepButton::New)) return Create_New_Project();
    if (sender == step_buttons_.at(StepButton::Open)) return Open_Project();
    if (sender == Btn_Close) {
        close();
        return;
    }
    if (sender == Btn_Info) {
        about_->exec();
        return;
    }
    if (sender == Btn_Opz) return run_action(sender);
    if (!session_.conf.is_open()) {
        show_message(this, Message(18), session_.texts);
        return;
    }
    if (sender == Btn_ScanDecode) {
        std::error_code ec;
        if (std::filesystem::exists(session_.conf.files.FileName_M_Bus, ec) &&
            !show_message(this, Message(973, MessageKind::Warning), session_.texts, true)) {
            return;
        }
        return run_action(sender);
    }
    if (sender == step_buttons_.at(StepButton::CreateBin)) return Update_Device();
    run_action(sender);
}

void TFVireoneFirmWare::run_action(QPushButton* b) {
    if (auto it = actions_.find(b); it != actions_.end() && it->second) it->second();
}

void TFVireoneFirmWare::Update_Device() {
    // What may be a mistake is said first; the user decides whether to go on.
    if (!confirm_warnings(this, session_)) return;
    // Compile first, then the bank files; any failure stops the update before
    // a bank file is written or the update window opens.
    const CompileResult compiled = Compile_Configuration(session_.code(), session_.conf.Conf_Path,
                                                         net::Get_Decimal_Separator());
    if (!compiled.ok()) {
        show_message(this, MessageKind::Error, qs(compiled.message(session_.texts)));
        return;
    }
    // Parameters never saved are sent as the communication window's defaults;
    // the user hears so before anything is written.
    std::error_code ec;
    if (!compiled.banks.empty() &&
        !std::filesystem::exists(session_.conf.files.FileName_ParGen, ec) &&
        !show_message(this, Message(1644, MessageKind::Warning), session_.texts, true)) {
        return;
    }
    const BankWriteResult written = Write_Bank_Files(compiled.banks, session_.conf.files.bin_dir);
    if (!written.ok()) {
        show_message(this, MessageKind::Error, qs(written.error));
        return;
    }
    // The update window, once the step has one.
    run_action(step_buttons_.at(StepButton::CreateBin));
}

void TFVireoneFirmWare::Create_New_Project() {
    if (new_project_->exec() == QDialog::Accepted) show_configuration_labels();
}

void TFVireoneFirmWare::Open_Project() {
    if (open_conf_->exec() == QDialog::Accepted) {
        session_.open(open_conf_->Name_Conf);
        show_configuration_labels();
    }
}

void TFVireoneFirmWare::Timer_UpdateTimer() {
    Timer_Update.stop();
    update_query_->start(net::web_endpoint(session_.settings.Web_Endpoint),
                         version_query_path(session_.code()));
}

void TFVireoneFirmWare::options_accepted() {
    if (!session_.save_settings()) {
        show_message(
            this, MessageKind::Error,
            QStringLiteral("The settings could not be saved.\n") + qs(session_.settings_error));
    }
    if (session_.settings.update_timer_enabled()) {
        Timer_Update.start();
    } else {
        Timer_Update.stop();
    }
}

void TFVireoneFirmWare::L_CorvaneClick() {
    const std::string path = product_page_path(session_.code());
    if (!path.empty()) {
        open_link(this, net::web_endpoint(session_.settings.Web_Endpoint) + qs(path),
                  session_.texts);
    }
}

bool TFVireoneFirmWare::eventFilter(QObject* watched, QEvent* event) {
    if (watched == L_Corvane && event->type() == QEvent::MouseButtonRelease) {
        L_CorvaneClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFVireoneFirmWare::closeEvent(QCloseEvent* event) {
    if (!session_.save_settings()) {
        show_message(
            this, MessageKind::Error,
            QStringLiteral("The settings could not be saved.\n") + qs(session_.settings_error));
    }
    event->accept();
}

}  // namespace vireon::gui
