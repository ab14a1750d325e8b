#include "gui/boot_tcp.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <array>

#include "editors/pargen_address.h"
#include "gui/main_window.h"
#include "gui/start_program.h"
#include "gui/ui_common.h"
#include "update/ip_address.h"
#include "update/update_outcome.h"

namespace vireon::gui {
namespace {

using namespace std::chrono_literals;

constexpr auto kEchoTimeout = 400ms;
constexpr std::size_t kEchoPayload = 1024;
constexpr auto kEchoTestLimit = 10000ms;
constexpr int kCountedReplies = 2;
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

// Pages and panels lie over the whole client area; their children sit at the
// window's coordinates.
constexpr int kWidth = 350;
constexpr int kHeight = 233;
constexpr int kBottomTop = 192;

QWidget* area(QWidget* parent, const char* name, int top, int height) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(0, top, kWidth, height);
    return w;
}

template <class T>
T* control(QWidget* parent, const char* name, int left, int top) {
    auto* c = new T(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->move(left, top - parent->y());
    return c;
}

// The dot enters the next field as Tab does: with its text selected, so that
// the digits typed next replace the proposed byte instead of joining it.
void move_to(QLineEdit* next) {
    next->setFocus(Qt::TabFocusReason);
    next->selectAll();
}

std::string native_program(std::string_view name) {
#ifdef _WIN32
    return std::string(name) + ".exe";
#else
    return std::string(name);
#endif
}

}  // namespace

TFBootTCP::TFBootTCP(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TFBootTCP"));
    echo_ = [](const std::string& address) {
        return icmp_echo(address, kEchoTimeout, kEchoPayload);
    };
    clock_ = [] { return std::chrono::steady_clock::now(); };
    FormCreate();
}

void TFBootTCP::FormCreate() {
    apply_window_style(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    P_Page1 = area(this, "P_Page1", 0, kBottomTop);
    L_IP_Address = control<QLabel>(P_Page1, "L_IP_Address", 16, 75);
    const std::array<QLineEdit**, 4> fields{&E_IP1, &E_IP2, &E_IP3, &E_IP4};
    const std::array<int, 4> lefts{35, 91, 147, 203};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string name = "E_IP" + std::to_string(i + 1);
        *fields[i] = control<QLineEdit>(P_Page1, name.c_str(), lefts[i], 97);
        (*fields[i])->resize(41, 21);
        (*fields[i])->setText(QStringLiteral("0"));
        (*fields[i])->installEventFilter(this);
        if (i < 3) {
            auto* dot = control<QLabel>(P_Page1, "L_Dot", lefts[i] + 46, 105);
            dot->setText(QStringLiteral("."));
        }
    }
    L_Ping = control<QLabel>(P_Page1, "L_Ping", 16, 136);
    Btn_Ping = control<QPushButton>(P_Page1, "Btn_Ping", 35, 155);
    Btn_Ping->resize(100, 25);
    LPing = control<QLabel>(P_Page1, "LPing", 151, 163);
    QFont bold = LPing->font();
    bold.setBold(true);
    LPing->setFont(bold);

    P_Page2 = area(this, "P_Page2", 0, kBottomTop);
    L_Options = control<QLabel>(P_Page2, "L_Options", 16, 75);
    L_Options->setFont(bold);
    CB_Firmware = control<QCheckBox>(P_Page2, "CB_Firmware", 36, 96);
    CB_Read_Firm = control<QCheckBox>(P_Page2, "CB_Read_Firm", 56, 119);
    CB_Conf = control<QCheckBox>(P_Page2, "CB_Conf", 36, 142);
    CB_Read_Conf = control<QCheckBox>(P_Page2, "CB_Read_Conf", 56, 165);
    L_Firmware_Missing = control<QLabel>(P_Page2, "L_Firmware_Missing", 150, 98);
    L_Firmware_Missing->setStyleSheet(QStringLiteral("color: #c00000;"));
    L_Firmware_Missing->hide();
    // Checked once, at creation; later the user's choice stays for the run.
    for (QCheckBox* b : {CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf}) b->setChecked(true);

    // The heading lies above the pages.
    P_Heading = area(this, "P_Heading", 0, 66);
    L_SW_Code = make_sw_code_label(P_Heading, session_.info->sw_code);
    L_SW_Code->move(16, 4);
    L_SW_Desc = control<QLabel>(P_Heading, "L_SW_Desc", 16, 44);
    L_SW_Desc->setFont(bold);
    L_SW_Desc->setStyleSheet(QStringLiteral("color: #6e6e6e;"));

    P_Bottom = area(this, "P_Bottom", kBottomTop, kHeight - kBottomTop);
    Btn_Cancel = control<QPushButton>(P_Bottom, "Btn_Cancel", 16, kBottomTop + 8);
    Btn_Next = control<QPushButton>(P_Bottom, "Btn_Next", 134, kBottomTop + 8);
    Btn_Update = control<QPushButton>(P_Bottom, "Btn_Update", 16, kBottomTop + 8);
    Btn_Cancel->resize(105, 27);
    Btn_Next->resize(105, 27);
    Btn_Update->resize(200, 27);
    // Enter presses the focused button, otherwise the page's forward button.
    for (QPushButton* b : {Btn_Ping, Btn_Cancel, Btn_Next, Btn_Update}) b->setAutoDefault(true);

    connect(Btn_Ping, &QPushButton::clicked, this, &TFBootTCP::Btn_PingClick);
    connect(Btn_Next, &QPushButton::clicked, this, &TFBootTCP::Btn_NextClick);
    connect(Btn_Update, &QPushButton::clicked, this, &TFBootTCP::Btn_UpdateClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    show_page(1);
    Set_Lang();
}

void TFBootTCP::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[57]));
    L_SW_Desc->setText(qs(t[57]));
    L_IP_Address->setText(qs(t[58]) + QStringLiteral(" ") + qs(session_.info->hardware_code));
    L_Ping->setText(qs(t[59]));
    Btn_Ping->setText(qs(t[60]));
    Btn_Cancel->setText(qs(t[61]));
    Btn_Next->setText(qs(t[62]));
    L_Options->setText(qs(t[63]));
    CB_Firmware->setText(qs(t[64]));
    CB_Read_Firm->setText(qs(t[65]));
    CB_Conf->setText(qs(t[66]));
    CB_Read_Conf->setText(qs(t[67]));
    Btn_Update->setText(qs(t[68]));
    for (QLabel* l : {L_SW_Desc, L_IP_Address, L_Ping, L_Options}) l->adjustSize();
    for (QCheckBox* b : {CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf}) b->adjustSize();
}

void TFBootTCP::showEvent(QShowEvent* event) {
    // A spontaneous show is the window system mapping the window again (for
    // example a restore after minimizing); it is not a new showing and must
    // not throw away the page, the echo result or the typed address.
    if (!event->spontaneous()) {
        FormShow();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }
    QDialog::showEvent(event);
}

void TFBootTCP::FormShow() {
    show_page(1);
    LPing->clear();
    LPing->setToolTip({});
    Esegui_Ping = false;
    searched_ = false;
    std::array<std::string, 4> parts;
    // The address the configuration gives the gateway, else the last one used.
    const std::optional<std::string> configured =
        session_.conf.is_open()
            ? configured_device_address(session_.conf.files.FileName_ParGen, session_.code())
            : std::nullopt;
    const std::string last = configured.value_or(session_.settings.Last_IP);
    if (!last.empty() && Valid_IP(last, parts)) {
        const std::array<QLineEdit*, 4> fields{E_IP1, E_IP2, E_IP3, E_IP4};
        for (std::size_t i = 0; i < 4; ++i) fields[i]->setText(qs(parts[i]));
    }
    L_IP_Address->setText(qs(session_.texts[58]) + QStringLiteral(" ") +
                          qs(session_.info->hardware_code));
    L_IP_Address->adjustSize();
}

void TFBootTCP::show_page(int page) {
    P_Page1->setVisible(page == 1);
    Btn_Cancel->setVisible(page == 1);
    Btn_Next->setVisible(page == 1);
    P_Page2->setVisible(page == 2);
    Btn_Update->setVisible(page == 2);
    // Enter presses the page's forward button; the page starts in its first field.
    Btn_Next->setDefault(page == 1);
    Btn_Update->setDefault(page == 2);
    if (page == 2) show_missing_firmware();
    QWidget* first = page == 1 ? static_cast<QWidget*>(E_IP1) : CB_Firmware;
    first->setFocus(Qt::OtherFocusReason);
    if (page == 1) E_IP1->selectAll();
}

std::filesystem::path TFBootTCP::missing_firmware() const {
    const VariantInfo& v = *session_.info;
    if (v.firmware_image.empty()) return {};
    const std::filesystem::path image = session_.folders.Master_Dir / std::string(v.firmware_image);
    std::error_code ec;
    return std::filesystem::is_regular_file(image, ec) ? std::filesystem::path() : image;
}

void TFBootTCP::show_missing_firmware() {
    const std::filesystem::path missing = missing_firmware();
    if (missing.empty()) {
        L_Firmware_Missing->hide();
        return;
    }
    const QString name = QString::fromStdString(missing.filename().string());
    const QString text = QStringLiteral("%1 is not in MASTER").arg(name);
    // The label ends at the window's edge; a long name is cut with "...".
    const int room = kWidth - L_Firmware_Missing->x() - 8;
    L_Firmware_Missing->setText(
        L_Firmware_Missing->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    L_Firmware_Missing->setToolTip(QString::fromStdString(missing.string()));
    L_Firmware_Missing->adjustSize();
    L_Firmware_Missing->show();
}

void TFBootTCP::E_IP1KeyPress(QChar& Key) {
    if (Key == u'.') {
        Key = QChar();
        move_to(E_IP2);
    }
}

void TFBootTCP::E_IP2KeyPress(QChar& Key) {
    if (Key == u'.') {
        Key = QChar();
        move_to(E_IP3);
    }
}

void TFBootTCP::E_IP3KeyPress(QChar& Key) {
    if (Key == u'.') {
        Key = QChar();
        move_to(E_IP4);
    }
}

bool TFBootTCP::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1) {
            QChar key = text[0];
            if (watched == E_IP1) E_IP1KeyPress(key);
            if (watched == E_IP2) E_IP2KeyPress(key);
            if (watched == E_IP3) E_IP3KeyPress(key);
            if (key.isNull()) return true;  // not inserted
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::string TFBootTCP::typed_address() const {
    return (E_IP1->text() + u'.' + E_IP2->text() + u'.' + E_IP3->text() + u'.' + E_IP4->text())
        .toStdString();
}

UpdateChoice TFBootTCP::choice() const {
    return {CB_Firmware->isChecked(), CB_Read_Firm->isChecked(), CB_Conf->isChecked(),
            CB_Read_Conf->isChecked()};
}

void TFBootTCP::PingReply(const EchoResult& reply) {
    reply_ = reply.reply == EchoReply::Replied ? ReplyState::Replied : ReplyState::NotReplied;
}

void TFBootTCP::set_result(int text, const QColor& colour) {
    QPalette pal = LPing->palette();
    pal.setColor(QPalette::WindowText, colour);
    LPing->setPalette(pal);
    LPing->setText(qs(session_.texts[text]));
    LPing->adjustSize();
}

void TFBootTCP::Btn_PingClick() {
    Esegui_Ping = false;
    searched_ = true;
    reply_ = ReplyState::None;
    const auto start = clock_();
    const std::string address = typed_address();
    LPing->setToolTip({});
    // The window repaints between attempts; its buttons wait until the test ends.
    for (QPushButton* b : {Btn_Ping, Btn_Next, Btn_Cancel}) b->setEnabled(false);
    int counted = 0;
    EchoResult failure;
    for (;;) {
        const EchoResult r = echo_(address);
        if (r.reply == EchoReply::Error) {
            failure = r;
            break;
        }
        PingReply(r);
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
        if (reply_ == ReplyState::Replied) ++counted;
        if (counted >= kCountedReplies || clock_() - start >= kEchoTestLimit) break;
    }
    for (QPushButton* b : {Btn_Ping, Btn_Next, Btn_Cancel}) b->setEnabled(true);
    if (failure.reply == EchoReply::Error) {
        Esegui_Ping = false;
        set_result(71, kRed);
        LPing->setToolTip(qs(failure.error));
        return;
    }
    if (reply_ == ReplyState::Replied) {
        Esegui_Ping = true;
        set_result(69, kGreen);
    } else {
        set_result(70, kRed);
    }
}

void TFBootTCP::Btn_NextClick() {
    if (!Esegui_Ping) {
        Message not_searched(1746, MessageKind::Warning);
        not_searched.text(60).text(1747);
        show_message(this, searched_ ? Message(72) : not_searched, session_.texts);
        return;
    }
    show_page(2);
    session_.settings.Last_IP = typed_address();
}

void TFBootTCP::Btn_UpdateClick() {
    const VariantInfo& v = *session_.info;
    const Folders& folders = session_.folders;
    show_missing_firmware();
    if (CB_Firmware->isChecked()) {
        if (const std::filesystem::path missing = missing_firmware(); !missing.empty()) {
            // Starting the updater would only end in its failure.
            Message m;
            m.literal("The firmware image " + missing.filename().string() +
                      " is not in the MASTER folder:\n" + missing.string() +
                      "\n\nPut it there, or untick \"")
                .text(64)
                .literal("\" to update the configuration only.");
            show_message(this, m, session_.texts);
            return;
        }
    }
    const UpdateTarget target{typed_address(), folders.Master_Dir, session_.conf.Conf_Path};
    if (auto error = write_update_parameters(folders.Exe_Dir, v, target, choice())) {
        show_message(this, *error, session_.texts);
        return;
    }
    const auto program = folders.Exe_Dir / native_program(updater_program_name(v.code));
    // The updater leaves the reason of its result beside itself; an old one
    // must not be taken for this run's.
    const auto result_file = folders.Exe_Dir / kUpdaterResultFile;
    std::error_code ec;
    std::filesystem::remove(result_file, ec);
    const bool fresh = !std::filesystem::exists(result_file, ec);
    const net::ProgramRun run =
        Run_Program(this, QString::fromStdString(program.string()), {}, false, updater_wait_);
    if (!run.started) return;  // already said
    UpdaterRun outcome;
    outcome.finished = run.finished;
    outcome.exit_code = run.exit_code;
    outcome.waited_seconds =
        int(std::chrono::duration_cast<std::chrono::seconds>(updater_wait_).count());
    if (run.finished && fresh) {
        UpdaterReport report = read_updater_report(result_file);
        outcome.reason = std::move(report.reason);
        outcome.failure = report.failure;
    }
    show_message(this, updater_outcome(outcome), session_.texts);
}

void open_update_window(TFVireoneFirmWare& main) {
    const Session& s = main.session();
    if (!has_update_values(*s.info)) {
        show_message(&main, nothing_to_send(*s.info), s.texts);
        return;
    }
    if (auto* window = main.findChild<TFBootTCP*>()) window->exec();
}

}  // namespace vireon::gui
