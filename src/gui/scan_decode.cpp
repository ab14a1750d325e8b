#include "gui/scan_decode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "core/numbers.h"
#include "core/xml_io.h"
#include "editors/pargen.h"
#include "mbus/cut_after.h"
#include "mbus/mbus_network.h"
#include "mbus/mbus_tables.h"
#include "mbus/meter_number.h"
#include "mbus/scan_collisions.h"
#include "mbus/scan_export.h"
#include "net/platform.h"
#include "update/ip_address.h"

namespace vireon::gui {
namespace {

QString text_of(const Session& s, int index) {
    return qs(s.texts[index]);
}

// The frames of "Cut After": 3 when the box holds no number, and within the
// 1 to 250 telegrams the network keeps.
int cut_after_frames(const QLineEdit* box) {
    return std::clamp(parse_int(box->text().toStdString()).value_or(3), 1, kMaxMeterFrames);
}

// Labels show a doubled "&" as one, as buttons do.
QString label_text(const QString& text) {
    QString t = text;
    return t.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void set_caption(QWidget* w, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(label_text(text));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(label_text(text));
    }
}

QString hex(std::uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

constexpr std::uint32_t kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
constexpr const char* kChannels[] = {"1a @ 4800 bps", "1b @ 4800 bps", "2a @ 2400 bps",
                                     "2b @ 2400 bps", "3a @ 4800 bps", "3b @ 4800 bps",
                                     "0 @ 19200 bps", "2a @ 4800 bps", "2b @ 4800 bps"};
constexpr const char* kNotFound = "[NOT FOUND]";
constexpr int kNotFoundColumn = 70;  // pixels of the first column of a red line

// Lines without "[NOT FOUND]" blue; lines with it red, in two columns split
// at the "[".
class DeviceLineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data().toString();
        const qsizetype split = text.indexOf(QLatin1Char('['));
        if (!text.contains(QLatin1String(kNotFound)) || split < 0) {
            QStyleOptionViewItem o(option);
            o.palette.setColor(QPalette::Text, Qt::blue);
            o.palette.setColor(QPalette::HighlightedText, Qt::blue);
            QStyledItemDelegate::paint(painter, o, index);
            return;
        }
        painter->save();
        painter->setPen(Qt::red);
        QRect first = option.rect.adjusted(2, 0, 0, 0);
        first.setWidth(kNotFoundColumn);
        painter->drawText(first, Qt::AlignVCenter | Qt::AlignLeft, text.left(split).trimmed());
        painter->drawText(option.rect.adjusted(2 + kNotFoundColumn, 0, 0, 0),
                          Qt::AlignVCenter | Qt::AlignLeft, text.mid(split));
        painter->restore();
    }
};

// The "Encrypted" column: a closed or an open padlock.
QIcon padlock(bool locked) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(locked ? QColor(160, 0, 0) : QColor(0, 120, 0), 2));
    if (locked)
        p.drawArc(4, 1, 8, 10, 0, 180 * 16);
    else
        p.drawArc(7, 0, 8, 10, 0, 180 * 16);
    p.fillRect(3, 7, 10, 8, locked ? QColor(160, 0, 0) : QColor(0, 120, 0));
    return QIcon(pm);
}

const QColor kEncryptedRow(255, 221, 221);
const QColor kReadableRow(221, 247, 221);
// A meter whose last telegram was refused because its MAC did not verify.
const QColor kAuthenticationFailedRow(255, 200, 120);

const QStringList& grid_headers() {
    static const QStringList headers = {"N",
                                        "Date Time",
                                        "Message Type",
                                        "Manufacturer (LLA)",
                                        "Address (LLA)",
                                        "Version (LLA)",
                                        "Device Type (LLA)",
                                        "Manufacturer (ALA)",
                                        "Address (ALA)",
                                        "Version (ALA)",
                                        "Device Type (ALA)",
                                        "RSSI",
                                        "Encrypted"};
    return headers;
}

QString manufacturer_text(const WirelessIdentity& id) {
    return qs(id.manufacturer_code) + "(" + hex(id.manufacturer, 4) + ")";
}
QString byte_text(std::uint8_t value) {
    return QString::number(value) + " (" + hex(value, 2) + ")";
}

// The medium by the name the command line prints, its number when unnamed.
QString medium_text(int medium) {
    const std::string_view name = medium_name(medium);
    return name.empty() ? QString::number(medium) : qs(std::string(name));
}

}  // namespace

QString wired_meter_label(const TSlave_MBus& m) {
    return "Primary Address = " + QString::number(m.Primary_Addresss) + " - " +
           "Secondary Address = " + qs(m.Secondary_Addresss) + " - " +
           "Manufacturer = " + qs(m.descManufacture) + "(" + QString::number(m.Manufacture) +
           ") - " + "Version = " + QString::number(m.Version) + " - " +
           "Type = " + medium_text(m.Medium);
}

QString record_label(const TVariable_MBus& r) {
    return "Value = " + qs(r.ValueStr) + " - " + "Type = " + qs(export_description(r));
}

QStringList record_detail_lines(const TVariable_MBus& r) {
    return {
        "Storage Number = " + QString::number(r.storage_number),
        "Tariff = " + QString::number(r.tarif),
        "Unit = " + QString::number(r.device),
        "Data Field = " + qs(r.DataFieldStr),
        "Function Field = " + qs(r.FunctionFieldStr),
        "Type = " + qs(r.Desc_Type_Data),
        "Value = " + qs(r.ValueStr),
        "DIF = " + qs(r.DIF),
        "VIF = $" + hex(r.VIF, 2),
        "DIFE = " + qs(r.DIFE),
        "VIFE = " + qs(r.VIFE),
        "DATA = $" + qs(r.totdati),
    };
}

namespace {

// A line without a check box.
QTreeWidgetItem* plain_item(const QString& text) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    return item;
}

// One checkable record item with its twelve detail lines.
QTreeWidgetItem* record_item(const TVariable_MBus& r) {
    auto* item = new QTreeWidgetItem(QStringList{record_label(r)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, r.Enable ? Qt::Checked : Qt::Unchecked);
    for (const QString& line : record_detail_lines(r)) item->addChild(plain_item(line));
    return item;
}

}  // namespace

// ---------------------------------------------------------------------------

TFInsertKeyWireless::TFInsertKeyWireless(Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TFInsertKeyWireless"));
    apply_window_style(this);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    layout->addWidget(label_);
    E_Key = new QLineEdit(this);
    E_Key->setObjectName(QStringLiteral("E_Key"));
    E_Key->setMaxLength(32);
    E_Key->setMinimumWidth(280);
    // Typed letters are turned to upper case.
    connect(E_Key, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int cursor = E_Key->cursorPosition();
        E_Key->setText(t.toUpper());
        E_Key->setCursorPosition(cursor);
    });
    layout->addWidget(E_Key);
    auto* buttons = new QHBoxLayout;
    Btn_OK = new QPushButton(this);
    Btn_Cancel = new QPushButton(this);
    buttons->addWidget(Btn_OK);
    buttons->addStretch();
    buttons->addWidget(Btn_Cancel);
    layout->addLayout(buttons);
    connect(Btn_OK, &QPushButton::clicked, this, &TFInsertKeyWireless::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Btn_OK->setDefault(true);
    // The key is what the dialog is for: typing starts there.
    setFocusProxy(E_Key);
    E_Key->setFocus();
    Set_Lang();
}

void TFInsertKeyWireless::Set_Lang() {
    label_->setText(text_of(session_, 1400));
    setWindowTitle(text_of(session_, 1400));
    Btn_OK->setText(text_of(session_, 1401));
    Btn_Cancel->setText(text_of(session_, 1402));
}

void TFInsertKeyWireless::Btn_OKClick() {
    const QString text = E_Key->text();
    if (text.size() != 32) {
        show_message(this, Message(1404), session_.texts);
        return;
    }
    for (QChar c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            show_message(this, Message(1403), session_.texts);
            return;
        }
    }
    for (std::size_t i = 0; i < key_.size(); ++i)
        key_[i] = std::uint8_t(text.mid(qsizetype(2 * i), 2).toUInt(nullptr, 16));
    accept();
}

// ---------------------------------------------------------------------------

TFScanDecode::TFScanDecode(Session& session, QWidget* parent, std::unique_ptr<ScanDriver> driver)
    : QDialog(parent), session_(session), driver_(std::move(driver)) {
    if (!driver_) driver_ = std::make_unique<WorkerScanDriver>();
    setObjectName(QStringLiteral("TFScanDecode"));
    FormCreate();
}

TFScanDecode::~TFScanDecode() {
    // Stop the engine before the window's controls go away.
    if (driver_->engine().InScan()) {
        driver_->engine().Abort_Scan();
        driver_->engine().Force_Stop();
    }
    driver_->set_run_event(false);
}

void TFScanDecode::FormCreate() {
    apply_window_style(this);
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(make_sw_code_label(this, session_.info->sw_code));
    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    top->addWidget(heading_, 1);
    main->addLayout(top);

    auto caption = [this](QWidget* w, int index) { captions_.emplace_back(w, index); };
    auto group = [&](int index) {
        auto* g = new QGroupBox(this);
        caption(g, index);
        return g;
    };

    // Settings.
    P_Settings = new QWidget(this);
    auto* settings = new QGridLayout(P_Settings);
    settings->setContentsMargins(0, 0, 0, 0);

    QGroupBox* method = group(1231);
    auto* method_layout = new QVBoxLayout(method);
    RB_Wired = new QRadioButton(method);
    RB_Wireless = new QRadioButton(method);
    caption(RB_Wired, 1232);
    caption(RB_Wireless, 1233);
    RB_Wired->setChecked(true);
    method_layout->addWidget(RB_Wired);
    method_layout->addWidget(RB_Wireless);
    connect(RB_Wired, &QRadioButton::toggled, this, [this] { update_method_panels(); });
    settings->addWidget(method, 0, 0);

    QGroupBox* scan_by = group(1203);
    P_Scan_By = scan_by;
    auto* scan_by_layout = new QVBoxLayout(scan_by);
    RB_Primary = new QRadioButton(scan_by);
    RB_Secondary = new QRadioButton(scan_by);
    caption(RB_Primary, 1204);
    caption(RB_Secondary, 1205);
    RB_Primary->setChecked(true);
    scan_by_layout->addWidget(RB_Primary);
    scan_by_layout->addWidget(RB_Secondary);
    settings->addWidget(scan_by, 0, 1);

    QGroupBox* hardware = group(1206);
    auto* hardware_layout = new QVBoxLayout(hardware);
    RB_Ethernet = new QRadioButton(hardware);
    RB_Serial = new QRadioButton(hardware);
    caption(RB_Ethernet, 1207);
    caption(RB_Serial, 1208);
    hardware_layout->addWidget(RB_Ethernet);
    hardware_layout->addWidget(RB_Serial);
    settings->addWidget(hardware, 0, 2);

    QGroupBox* ip = group(1209);
    auto* ip_layout = new QHBoxLayout(ip);
    const char* defaults[] = {"192", "168", "2", "205"};
    for (std::size_t i = 0; i < E_IP.size(); ++i) {
        E_IP[i] = new QLineEdit(QString::fromLatin1(defaults[i]), ip);
        E_IP[i]->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        E_IP[i]->setMaxLength(3);
        E_IP[i]->setFixedWidth(40);
        E_IP[i]->installEventFilter(this);
        ip_layout->addWidget(E_IP[i]);
    }
    settings->addWidget(ip, 1, 0, 1, 2);

    QGroupBox* com = group(1210);
    P_Com_Port = com;
    auto* com_layout = new QHBoxLayout(com);
    CB_Com_Port = new QComboBox(com);
    Btn_Refresh_Com = new QPushButton(QStringLiteral("..."), com);
    Btn_Refresh_Com->setToolTip(QStringLiteral("Update COM Ports List"));
    connect(Btn_Refresh_Com, &QPushButton::clicked, this, [this] {
        CB_Com_Port->clear();
        for (const std::string& port : net::Get_COM_Ports()) CB_Com_Port->addItem(qs(port));
    });
    com_layout->addWidget(CB_Com_Port);
    com_layout->addWidget(Btn_Refresh_Com);
    com->hide();  // only for serial hardware, which is never chosen
    settings->addWidget(com, 1, 2);

    QGroupBox* params = group(1211);
    auto* params_layout = new QVBoxLayout(params);
    P_Wired_Params = new QWidget(params);
    auto* wired_params = new QGridLayout(P_Wired_Params);
    wired_params->setContentsMargins(0, 0, 0, 0);
    auto* l_baud = new QLabel(P_Wired_Params);
    auto* l_parity = new QLabel(P_Wired_Params);
    caption(l_baud, 1212);
    caption(l_parity, 1213);
    CB_Baudrate = new QComboBox(P_Wired_Params);
    for (std::uint32_t b : kBaudRates) CB_Baudrate->addItem(QString::number(b));
    CB_Baudrate->setCurrentText(QStringLiteral("2400"));
    CB_Parity = new QComboBox(P_Wired_Params);
    CB_Parity->addItems({"NONE", "EVEN", "ODD"});
    CB_Parity->setCurrentIndex(1);
    wired_params->addWidget(l_baud, 0, 0);
    wired_params->addWidget(CB_Baudrate, 0, 1);
    wired_params->addWidget(l_parity, 1, 0);
    wired_params->addWidget(CB_Parity, 1, 1);
    params_layout->addWidget(P_Wired_Params);
    P_Wireless_Params = new QWidget(params);
    auto* wireless_params = new QGridLayout(P_Wireless_Params);
    wireless_params->setContentsMargins(0, 0, 0, 0);
    auto* l_mode = new QLabel(P_Wireless_Params);
    auto* l_channel = new QLabel(P_Wireless_Params);
    auto* l_port = new QLabel(P_Wireless_Params);
    caption(l_mode, 1234);
    caption(l_channel, 1235);
    caption(l_port, 1236);
    CB_Mode = new QComboBox(P_Wireless_Params);
    CB_Mode->addItems({"S", "T", "N1", "N2", "C"});
    CB_Channel = new QComboBox(P_Wireless_Params);
    for (const char* c : kChannels) CB_Channel->addItem(QString::fromLatin1(c));
    E_Port = new QLineEdit(QStringLiteral("10001"), P_Wireless_Params);
    E_Port->setEnabled(false);
    wireless_params->addWidget(l_mode, 0, 0);
    wireless_params->addWidget(CB_Mode, 0, 1);
    wireless_params->addWidget(l_channel, 1, 0);
    wireless_params->addWidget(CB_Channel, 1, 1);
    wireless_params->addWidget(l_port, 2, 0);
    wireless_params->addWidget(E_Port, 2, 1);
    params_layout->addWidget(P_Wireless_Params);
    settings->addWidget(params, 2, 0, 1, 2);

    QGroupBox* options = group(1214);
    auto* options_layout = new QVBoxLayout(options);
    P_Wired_Options = new QWidget(options);
    auto* wired_options = new QGridLayout(P_Wired_Options);
    wired_options->setContentsMargins(0, 0, 0, 0);
    CB_App_Reset = new QCheckBox(P_Wired_Options);
    CB_SND_NKE = new QCheckBox(P_Wired_Options);
    caption(CB_App_Reset, 1215);
    caption(CB_SND_NKE, 1216);
    auto* l_cut = new QLabel(P_Wired_Options);
    caption(l_cut, 1217);
    E_Cut_After = new QLineEdit(QStringLiteral("3"), P_Wired_Options);
    E_Cut_After->setFixedWidth(50);
    // The network keeps at most 250 telegrams per meter.
    E_Cut_After->setValidator(new QIntValidator(1, kMaxMeterFrames, E_Cut_After));
    E_Cut_After->setMaxLength(3);
    CB_Fix_C = new QCheckBox(P_Wired_Options);
    caption(CB_Fix_C, 1240);
    CB_Fix_C_Value = new QComboBox(P_Wired_Options);
    CB_Fix_C_Value->addItems({"0x5X", "0x7X"});
    tooltips_.emplace_back(CB_Fix_C, 1524);
    tooltips_.emplace_back(CB_Fix_C_Value, 1525);
    wired_options->addWidget(CB_App_Reset, 0, 0, 1, 2);
    wired_options->addWidget(CB_SND_NKE, 1, 0, 1, 2);
    wired_options->addWidget(l_cut, 2, 0);
    wired_options->addWidget(E_Cut_After, 2, 1);
    wired_options->addWidget(CB_Fix_C, 3, 0);
    wired_options->addWidget(CB_Fix_C_Value, 3, 1);
    options_layout->addWidget(P_Wired_Options);
    CB_BCD = new QCheckBox(options);
    CB_Remote = new QCheckBox(options);
    caption(CB_BCD, 1241);
    caption(CB_Remote, 1242);
    tooltips_.emplace_back(CB_BCD, 1526);
    tooltips_.emplace_back(CB_Remote, 1527);
    options_layout->addWidget(CB_BCD);
    options_layout->addWidget(CB_Remote);
    settings->addWidget(options, 2, 2);
    main->addWidget(P_Settings);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, int index, void (TFScanDecode::*slot)()) {
        b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        caption(b, index);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(Btn_Start, "Btn_Start", 1221, &TFScanDecode::Btn_StartClick);
    button(Btn_Stop, "Btn_Stop", 1222, &TFScanDecode::Btn_StopClick);
    button(Btn_Abort, "Btn_Abort", 1223, &TFScanDecode::Btn_AbortClick);
    button(Btn_New, "Btn_New", 1224, &TFScanDecode::Btn_NewClick);
    button(Btn_Save, "Btn_Save", 1225, &TFScanDecode::Btn_SaveClick);
    buttons->addStretch();
    main->addLayout(buttons);

    // Wired scan running: the address list.
    P_Wired_Running = new QWidget(this);
    auto* running = new QVBoxLayout(P_Wired_Running);
    running->setContentsMargins(0, 0, 0, 0);
    L_Progress = new QLabel(P_Wired_Running);
    L_List = new QLabel(P_Wired_Running);
    caption(L_Progress, 1218);
    caption(L_List, 1220);
    PB_Progress = new QProgressBar(P_Wired_Running);
    PB_Progress->setObjectName(QStringLiteral("PB_Progress"));
    L_Progress_Text = new QLabel(P_Wired_Running);
    L_Progress_Text->setObjectName(QStringLiteral("L_Progress_Text"));
    LB_Devices = new QListWidget(P_Wired_Running);
    LB_Devices->setItemDelegate(new DeviceLineDelegate(LB_Devices));
    // The list scrolls inside the window; it never makes the window taller.
    LB_Devices->setMinimumHeight(100);
    running->addWidget(L_Progress);
    running->addWidget(PB_Progress);
    running->addWidget(L_Progress_Text);
    running->addWidget(L_List);
    running->addWidget(LB_Devices, 1);
    main->addWidget(P_Wired_Running, 1);

    // Wired scan done: the count and the result tree.
    P_Wired_Done = new QWidget(this);
    auto* done_layout = new QVBoxLayout(P_Wired_Done);
    done_layout->setContentsMargins(0, 0, 0, 0);
    auto* count = new QHBoxLayout;
    L_Num_Slaves_Caption = new QLabel(P_Wired_Done);
    caption(L_Num_Slaves_Caption, 1219);
    L_Num_Slaves = new QLabel(P_Wired_Done);
    L_Num_Slaves->setObjectName(QStringLiteral("L_Num_Slaves"));
    count->addWidget(L_Num_Slaves_Caption);
    count->addWidget(L_Num_Slaves);
    count->addStretch();
    done_layout->addLayout(count);
    L_Outcome = new QLabel(P_Wired_Done);
    L_Outcome->setObjectName(QStringLiteral("L_Outcome"));
    L_Outcome->setWordWrap(true);
    done_layout->addWidget(L_Outcome);
    TV_Result = new QTreeWidget(P_Wired_Done);
    TV_Result->setHeaderHidden(true);
    TV_Result->setMinimumHeight(100);
    done_layout->addWidget(TV_Result, 1);
    main->addWidget(P_Wired_Done, 1);

    // Wireless scan: the grid of meters and the detail tree.
    P_Wireless = new QWidget(this);
    auto* wireless_layout = new QVBoxLayout(P_Wireless);
    wireless_layout->setContentsMargins(0, 0, 0, 0);
    ASG_Meters = new QTableWidget(1, int(grid_headers().size()), P_Wireless);
    ASG_Meters->setHorizontalHeaderLabels(grid_headers());
    ASG_Meters->verticalHeader()->hide();
    ASG_Meters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ASG_Meters->setSelectionBehavior(QAbstractItemView::SelectRows);
    ASG_Meters->setSelectionMode(QAbstractItemView::SingleSelection);
    ASG_Meters->setMinimumHeight(100);
    // Headers are shown whole; the grid scrolls sideways instead.
    ASG_Meters->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ASG_Meters, &QTableWidget::cellClicked, this,
            [this](int row, int) { select_meter_row(row); });
    connect(ASG_Meters, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ASG_MetersDblClick(row, QCursor::pos()); });
    TV_Detail = new QTreeWidget(P_Wireless);
    TV_Detail->setHeaderHidden(true);
    TV_Detail->setMinimumHeight(100);
    connect(TV_Detail, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { detail_item_changed(item); });
    L_Status = new QLabel(P_Wireless);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    wireless_layout->addWidget(L_Status);
    wireless_layout->addWidget(ASG_Meters, 1);
    wireless_layout->addWidget(TV_Detail, 1);
    main->addWidget(P_Wireless, 1);

    Timer_Poll = new QTimer(this);
    Timer_Poll->setInterval(1000);
    connect(Timer_Poll, &QTimer::timeout, this, &TFScanDecode::Timer_PollTimer);

    FInsertKey = new TFInsertKeyWireless(session_, this);
    // Within the screen's free area (a taskbar takes part of it), and
    // resizable from there.
    QSize size(900, 660);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    resize(size);
    Set_Lang();
    Show_Style(1);
}

void TFScanDecode::Set_Lang() {
    setWindowTitle(text_of(session_, 1200));
    heading_->setText(label_text(text_of(session_, 1201)) + "  " +
                      label_text(text_of(session_, 1202)));
    for (const auto& [w, index] : captions_) set_caption(w, text_of(session_, index));
    for (const auto& [w, index] : tooltips_) w->setToolTip(text_of(session_, index));
    FInsertKey->Set_Lang();
}

void TFScanDecode::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFScanDecode::FormShow() {
    RB_Wireless->setVisible(Form_Type);
    if (!Form_Type) RB_Wired->setChecked(true);
    Btn_Refresh_Com->click();
    driver_->set_run_event(true);
    // The address the configuration gives the gateway, else the last one used.
    show_remembered_ip();
    read_ip_keys();
    Show_Style(1);
}

void TFScanDecode::show_remembered_ip() {
    std::array<std::string, 4> parts;
    const std::string& last = session_.settings.Scan_IP;
    if (last.empty() || !Valid_IP(last, parts)) return;
    for (std::size_t i = 0; i < E_IP.size(); ++i) E_IP[i]->setText(qs(parts[i]));
}

void TFScanDecode::remember_ip() {
    std::array<std::string, 4> parts;
    const std::string ip = ip_address();
    if (Valid_IP(ip, parts)) session_.settings.Scan_IP = ip;
}

void TFScanDecode::read_ip_keys() {
    // Keys that are missing or unreadable leave the edits as they are.
    pugi::xml_document doc;
    if (load_xml_file(session_.conf.files.FileName_ParGen, doc) != XmlLoad::Ok) return;
    for (std::size_t i = 0; i < E_IP.size(); ++i) {
        const auto value = pargen_lookup(doc, "Modbus_TCP_Slave_IP" + std::to_string(i + 1));
        if (value) E_IP[i]->setText(qs(*value));
    }
}

std::string TFScanDecode::ip_address() const {
    std::string ip;
    for (std::size_t i = 0; i < E_IP.size(); ++i) {
        if (i) ip += '.';
        ip += E_IP[i]->text().trimmed().toStdString();
    }
    return ip;
}

bool TFScanDecode::wireless() const {
    return RB_Wireless->isChecked();
}

void TFScanDecode::update_method_panels() {
    const bool w = wireless();
    P_Scan_By->setVisible(!w);
    P_Wired_Params->setVisible(!w);
    P_Wired_Options->setVisible(!w);
    P_Wireless_Params->setVisible(w);
}

void TFScanDecode::Show_Style(int style) {
    style_ = style;
    RB_Ethernet->setChecked(true);
    RB_Ethernet->setEnabled(false);
    RB_Serial->setEnabled(false);
    P_Settings->setEnabled(style == 1);
    Btn_Start->setVisible(style == 1);
    Btn_Stop->setVisible(style == 2 || style == 4);
    Btn_Abort->setVisible(style == 2 || style == 4);
    Btn_New->setVisible(style == 3 || style == 5);
    Btn_Save->setVisible(style == 3 || style == 5);
    P_Wired_Running->setVisible(style == 2);
    P_Wired_Done->setVisible(style == 3);
    P_Wireless->setVisible(style == 4 || style == 5);
    update_method_panels();
}

bool TFScanDecode::message(int text, MessageKind kind) {
    return show_message(this, Message(text, kind), session_.texts);
}

void TFScanDecode::Btn_StartClick() {
    TMBusScanDecode& engine = driver_->engine();
    if (engine.InScan()) {
        message(1226, MessageKind::Error);
        return;
    }
    bool started = false;
    if (!wireless()) {
        engine.Clear_Slave_List();
        TV_Result->clear();
        LB_Devices->clear();
        WiredScanSettings s;
        s.ScanType =
            RB_Secondary->isChecked() ? TScanType::saSecondaryAddress : TScanType::saPrimaryAddress;
        s.Select_Hardware = ScanHardware::shEthernet;
        s.IP_Address = ip_address();
        remember_ip();
        const auto baud = parse_int(CB_Baudrate->currentText().toStdString());
        s.Baudrate = baud && *baud > 0 ? std::uint32_t(*baud) : 2400;
        s.Parity = LineParity(std::clamp(CB_Parity->currentIndex(), 0, 2));
        s.App_Reset = CB_App_Reset->isChecked();
        s.SND_NKE = CB_SND_NKE->isChecked();
        s.Cut_After = cut_after_frames(E_Cut_After);
        s.Fix_C_Field = CB_Fix_C->isChecked();
        s.Fix_C_Field_Value = CB_Fix_C_Value->currentIndex() == 1 ? FixedC::C7x : FixedC::C5x;
        s.Remote = CB_Remote->isChecked();
        scan_type_ = s.ScanType;
        wired_settings_ = s;
        progress_.begin(s.ScanType, s.First_Address, s.Last_Address);
        last_report_tick_ = 0;
        found_before_this_scan_ = earlier_found_;
        L_Outcome->clear();
        show_progress();
        started =
            driver_->start_wired(s, this, [this](const ScanReport& r) { add_progress_line(r); });
        if (started) Show_Style(2);
    } else {
        clear_wireless();
        WirelessScanSettings s;
        s.Select_Hardware = ScanHardware::shEthernet;
        s.IP_Address = ip_address();
        remember_ip();
        s.Remote = CB_Remote->isChecked();
        s.wMBusRadioChannel = std::max(CB_Channel->currentIndex(), 0);
        s.wMBusMode = WirelessMode(std::clamp(CB_Mode->currentIndex(), 0, 4));
        // The port edit is fixed; a text that is no port keeps the service's port.
        const auto port = parse_int(E_Port->text().toStdString());
        if (port && *port > 0 && *port <= 0xFFFF) s.Port_Wireless = std::uint16_t(*port);
        started = driver_->start_wireless(s, this, [this](std::size_t p) { refresh_meter_row(p); });
        key_waiting_.reset();
        if (started) {
            Show_Style(4);
            show_wireless_status();
        }
    }
    if (!started) {
        message(1226, MessageKind::Error);
        return;
    }
    scan_is_wireless_ = wireless();
    Timer_Poll->start();
}

void TFScanDecode::Btn_StopClick() {
    if (driver_->engine().InScan()) driver_->engine().Stop_Scan();
}

void TFScanDecode::Btn_AbortClick() {
    if (driver_->engine().InScan()) driver_->engine().Abort_Scan();
}

void TFScanDecode::Btn_NewClick() {
    driver_->engine().Clear_Slave_List();
    TV_Result->clear();
    Show_Style(1);
}

void TFScanDecode::Timer_PollTimer() {
    TMBusScanDecode& engine = driver_->engine();
    if (engine.InScan()) {
        if (scan_is_wireless_) show_wireless_status();
        return;
    }
    Timer_Poll->stop();
    if (engine.Result() == 2) {
        // Which address was tried and what to look at.
        const std::string ip = scan_is_wireless_ ? ip_address() : wired_settings_.IP_Address;
        Message m(1229);
        const bool module_silent =
            scan_is_wireless_ && engine.Wireless_Failed_Step() >= WirelessState::WaitModule;
        // The wireless scan asks for the configuration mode, the wired one
        // for the analyzer mode.
        m.literal(". ").text(1528).literal(ip).text(module_silent       ? 1530
                                                    : scan_is_wireless_ ? 1592
                                                                        : 1529);
        show_message(this, m, session_.texts);
        Show_Style(1);
        return;
    }
    if (scan_is_wireless_) {
        L_Status->clear();
        Show_Style(5);
    } else {
        Show_Style(3);
        build_result_tree();
        show_outcome();
    }
}

void TFScanDecode::show_progress() {
    const ScanProgressView v = progress_.view(last_report_tick_);
    if (v.scan == TScanType::saPrimaryAddress) {
        PB_Progress->setRange(0, std::max(v.total, 1));
        PB_Progress->setValue(v.done);
        PB_Progress->setFormat(QStringLiteral("%v / %m"));
    } else {
        PB_Progress->setRange(0, 1000);
        PB_Progress->setValue(v.permille);
        PB_Progress->setFormat(QStringLiteral("%p%"));
    }
    L_Progress_Text->setText(qs(progress_message(v).render(session_.texts)));
}

void TFScanDecode::show_outcome() {
    TMBusScanDecode& engine = driver_->engine();
    const ScanOutcome o = judge_scan(wired_settings_, engine.End(), engine.Failed_Meters(),
                                     engine.Slave_List(), found_before_this_scan_);
    QStringList lines;
    for (const Message& m : outcome_messages(o, wired_settings_.ScanType))
        lines << qs(m.render(session_.texts));
    L_Outcome->setText(lines.join(QLatin1Char('\n')));
    const bool trouble =
        o.end != ScanEnd::Complete || !o.failed_meters.empty() || !o.missed_addresses.empty();
    L_Outcome->setStyleSheet(trouble ? QStringLiteral("color: #a00000;") : QString());
    if (wired_settings_.ScanType == TScanType::saPrimaryAddress) {
        for (const TSlave_MBus& m : engine.Slave_List())
            if (std::find(earlier_found_.begin(), earlier_found_.end(), m.Primary_Addresss) ==
                earlier_found_.end())
                earlier_found_.push_back(m.Primary_Addresss);
    }
}

void TFScanDecode::show_wireless_status() {
    TMBusScanDecode& engine = driver_->engine();
    const WirelessState step = engine.Wireless_Step();
    int text = 1533;
    if (step == WirelessState::Listening)
        text = 1534;
    else if (step == WirelessState::KeySend || step == WirelessState::KeyWait)
        text = 1535;
    else if (step >= WirelessState::Closing)
        return;
    // A refused key stays said until the next key is taken.
    if (text == 1534 && L_Status->property("refused").toBool()) return;
    L_Status->setProperty("refused", false);
    L_Status->setText(text_of(session_, text));
}

void TFScanDecode::add_progress_line(const ScanReport& r) {
    const bool secondary = r.scan == TScanType::saSecondaryAddress;
    progress_.take(r);
    last_report_tick_ = r.tick;
    show_progress();
    QString line;
    switch (r.kind) {
        case ReportKind::Select:
            return;
        case ReportKind::Start:
            if (!secondary) return;
            line = text_of(session_, 1227);
            break;
        case ReportKind::End:
            if (!secondary) return;
            line = text_of(session_, 1228);
            break;
        case ReportKind::Address:
            line = secondary ? "ID = " + hex(r.value, 8)
                             : "ID = " + QString::number(r.value) + "\t" +
                                   (r.found ? QString() : QString::fromLatin1(kNotFound));
            break;
    }
    LB_Devices->addItem(line);
    // The newest line stays in view.
    LB_Devices->scrollToBottom();
}

void TFScanDecode::build_result_tree() {
    const auto& slaves = driver_->engine().Slave_List();
    TV_Result->clear();
    L_Num_Slaves->setText(QString::number(slaves.size()));
    for (const TSlave_MBus& m : slaves) {
        QString label = wired_meter_label(m);
        // A meter that answers with another A field is listed under the
        // address it was asked at; what it said stays visible.
        if (scan_type_ == TScanType::saPrimaryAddress && m.Answer_Address != m.Primary_Addresss)
            label += text_of(session_, 1538) + "A = " + QString::number(m.Answer_Address) + ")";
        // A meter that answered with an application error says which.
        if (!m.Application_Error_Text.empty())
            label += " - Application Error = " + QString::number(m.Application_Error) + " (" +
                     qs(m.Application_Error_Text) + ")";
        auto* item = new QTreeWidgetItem(QStringList{label});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        for (const TVariable_MBus& r : m.List_Var) {
            QTreeWidgetItem* record = record_item(r);
            record->setCheckState(0, Qt::Checked);
            item->addChild(record);
        }
        TV_Result->addTopLevelItem(item);
    }
}

void TFScanDecode::clear_wireless() {
    WirelessMeterList& list = driver_->engine().Wireless_Meters();
    {
        std::lock_guard lock(list.mutex());
        list.meters().clear();
    }
    detail_meter_.reset();
    filling_detail_ = true;
    TV_Detail->clear();
    filling_detail_ = false;
    ASG_Meters->clearContents();
    ASG_Meters->setRowCount(1);
}

void TFScanDecode::refresh_meter_row(std::size_t position) {
    QStringList cells;
    bool encrypted = true;
    QString refused;  // "authentication failed (n)" while the last telegram was refused
    {
        WirelessMeterList& list = driver_->engine().Wireless_Meters();
        std::lock_guard lock(list.mutex());
        if (position >= list.meters().size()) return;
        const TSlave_wMBus& m = list.meters()[position];
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(m.DateTime.time_since_epoch());
        cells = {QString::number(position + 1),
                 QDateTime::fromSecsSinceEpoch(seconds.count())
                     .toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                 "0x" + hex(m.Message_Type, 2),
                 manufacturer_text(m.lla),
                 qs(meter_number_text(m.lla.address)),
                 byte_text(m.lla.version),
                 byte_text(m.lla.device_type),
                 manufacturer_text(m.ala),
                 qs(meter_number_text(m.ala.address)),
                 byte_text(m.ala.version),
                 byte_text(m.ala.device_type),
                 QString::number(m.RSSI) + " dBm"};
        encrypted = m.Cripted;
        if (wireless_meter_status(m) == WirelessMeterStatus::AuthenticationFailed)
            refused = text_of(session_, kTextAuthenticationFailed) + " (" +
                      QString::number(m.Authentication_Failures) + ")";
    }
    const int row = int(position);
    if (ASG_Meters->rowCount() <= row) ASG_Meters->setRowCount(row + 1);
    // A refused telegram marks the row (colour and tip) until a genuine one
    // is read; the values shown stay those of the last genuine telegram.
    const QColor background = !refused.isEmpty() ? kAuthenticationFailedRow
                              : encrypted        ? kEncryptedRow
                                                 : kReadableRow;
    for (int c = 0; c < int(cells.size()); ++c) {
        QTableWidgetItem* item = ASG_Meters->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            ASG_Meters->setItem(row, c, item);
        }
        item->setText(cells[c]);
        item->setBackground(background);
        item->setToolTip(refused);
    }
    QTableWidgetItem* lock_item = ASG_Meters->item(row, int(cells.size()));
    if (!lock_item) {
        lock_item = new QTableWidgetItem;
        ASG_Meters->setItem(row, int(cells.size()), lock_item);
    }
    lock_item->setIcon(padlock(encrypted));
    lock_item->setData(Qt::UserRole, encrypted);
    lock_item->setBackground(background);
    lock_item->setToolTip(refused);
    show_wireless_status();
    // A key was taken for this meter and registered, and its telegram is
    // still unreadable: the key is wrong.
    if (key_waiting_ == position && driver_->engine().Wireless_Step() == WirelessState::Listening) {
        key_waiting_.reset();
        if (encrypted) {
            L_Status->setText(text_of(session_, 1536));
            L_Status->setProperty("refused", true);
        }
    }
    if (detail_meter_ == position) show_meter_detail(position);
}

void TFScanDecode::select_meter_row(int row) {
    if (row < 0) return;
    show_meter_detail(std::size_t(row));
}

void TFScanDecode::show_meter_detail(std::size_t position) {
    WirelessMeterList& list = driver_->engine().Wireless_Meters();
    std::lock_guard lock(list.mutex());
    if (position >= list.meters().size()) return;
    const TSlave_wMBus& m = list.meters()[position];
    detail_meter_ = position;
    filling_detail_ = true;
    TV_Detail->clear();
    QString label = "Manufacturer = " + qs(m.ala.manufacturer_code) + " - " +
                    "Address = " + qs(meter_number_text(m.ala.address)) + " - " +
                    "Version = " + QString::number(m.ala.version) + " - " +
                    "Device Type = " + medium_text(m.ala.device_type);
    if (m.Cripted) label += " - ENCRYPTED";
    if (wireless_meter_status(m) == WirelessMeterStatus::AuthenticationFailed)
        label += " - " + text_of(session_, kTextAuthenticationFailed) + " (" +
                 QString::number(m.Authentication_Failures) + ")";
    auto* meter = new QTreeWidgetItem(QStringList{label});
    meter->setFlags(meter->flags() | Qt::ItemIsUserCheckable);
    meter->setCheckState(0, m.Enable ? Qt::Checked : Qt::Unchecked);
    meter->setData(0, Qt::UserRole, -1);
    for (std::size_t i = 0; i < m.List_Var.size(); ++i) {
        const TVariable_MBus& r = m.List_Var[i];
        QTreeWidgetItem* item = nullptr;
        if (r.Real_Wireless_Var) {
            item = record_item(r);
        } else {
            // A run of filler bytes is one line.
            std::size_t run = 1;
            while (i + run < m.List_Var.size() && !m.List_Var[i + run].Real_Wireless_Var) ++run;
            item = plain_item(run == 1 ? QStringLiteral("Idle Filler")
                                       : QStringLiteral("Idle Filler x %1").arg(run));
            i += run - 1;
        }
        item->setData(0, Qt::UserRole, int(i));
        meter->addChild(item);
    }
    TV_Detail->addTopLevelItem(meter);
    meter->setExpanded(true);
    filling_detail_ = false;
}

void TFScanDecode::detail_item_changed(QTreeWidgetItem* item) {
    if (filling_detail_ || !detail_meter_ || !(item->flags() & Qt::ItemIsUserCheckable)) return;
    const bool on = item->checkState(0) == Qt::Checked;
    const int index = item->data(0, Qt::UserRole).toInt();
    WirelessMeterList& list = driver_->engine().Wireless_Meters();
    std::lock_guard lock(list.mutex());
    if (*detail_meter_ >= list.meters().size()) return;
    TSlave_wMBus& m = list.meters()[*detail_meter_];
    if (index < 0)
        m.Enable = on;
    else if (std::size_t(index) < m.List_Var.size())
        m.List_Var[std::size_t(index)].Enable = on;
}

void TFScanDecode::ASG_MetersDblClick(int row, QPoint at) {
    if (row < 0) return;
    const std::size_t position = std::size_t(row);
    {
        WirelessMeterList& list = driver_->engine().Wireless_Meters();
        std::lock_guard lock(list.mutex());
        if (position >= list.meters().size() || !list.meters()[position].Cripted) return;
    }
    FInsertKey->E_Key->clear();
    // At the mouse, moved so that the dialog stays inside this window.
    const QRect inside = frameGeometry();
    QPoint p = at;
    p.setX(std::clamp(p.x(), inside.left(),
                      std::max(inside.left(), inside.right() - FInsertKey->width())));
    p.setY(std::clamp(p.y(), inside.top(),
                      std::max(inside.top(), inside.bottom() - FInsertKey->height())));
    FInsertKey->move(p);
    const bool ok =
        run_key_dialog ? run_key_dialog(*FInsertKey) : FInsertKey->exec() == QDialog::Accepted;
    if (!ok) return;
    if (!driver_->engine().Insert_Wireless_Key(position, FInsertKey->key())) {
        // Not listening (a key is being registered, or the scan ended) or
        // the module's key table is full: the key is not kept.
        message(1591, MessageKind::Warning);
        return;
    }
    key_waiting_ = position;
    L_Status->setProperty("refused", false);
    show_wireless_status();
}

AddAnswer TFScanDecode::ask(const std::function<AddAnswer(const ShownMessage&)>& hook,
                            const ShownMessage& question) {
    if (hook) return hook(question);
    switch (show_question(this, question.kind, question.text)) {
        case QuestionAnswer::Yes:
            return AddAnswer::Yes;
        case QuestionAnswer::No:
            return AddAnswer::No;
        case QuestionAnswer::Cancel:
            break;
    }
    return AddAnswer::Cancel;
}

void TFScanDecode::Btn_SaveClick() {
    ExportMode mode = ExportMode::Replace;
    std::error_code ec;
    if (std::filesystem::exists(FileName_MBus, ec)) {
        const ShownMessage question{MessageKind::Confirmation, text_of(session_, 1237), true};
        const AddAnswer answer = ask(ask_add_to_file, question);
        if (answer == AddAnswer::Cancel) return;
        mode = answer == AddAnswer::Yes ? ExportMode::Append : ExportMode::Replace;
    }
    ExportResult result;
    if (!wireless()) {
        std::vector<WiredExportMeter> meters;
        const auto& slaves = driver_->engine().Slave_List();
        // Adding meters at primary addresses the network already polls would
        // make two meters answer one address: say which, and offer to skip
        // them. Meters of a secondary scan are stored by secondary address.
        std::vector<std::size_t> skip;
        if (mode == ExportMode::Append && scan_type_ == TScanType::saPrimaryAddress) {
            MBusNetwork net;
            if (!load_network(FileName_MBus, net).stopped()) {
                const std::vector<std::size_t> clash = primary_collisions(net, slaves);
                if (!clash.empty()) {
                    QString list;
                    for (const std::size_t i : clash) {
                        if (!list.isEmpty()) list += ", ";
                        list += QString::number(slaves[i].Primary_Addresss) + " (" +
                                qs(slaves[i].Secondary_Addresss) + ")";
                    }
                    const ShownMessage question{
                        MessageKind::Confirmation,
                        text_of(session_, 1531) + list + "\n" + text_of(session_, 1532), true};
                    const AddAnswer answer = ask(ask_skip_collisions, question);
                    if (answer == AddAnswer::Cancel) return;
                    if (answer == AddAnswer::Yes) skip = clash;
                }
            }
        }
        for (std::size_t i = 0; i < slaves.size(); ++i) {
            if (std::find(skip.begin(), skip.end(), i) != skip.end()) continue;
            WiredExportMeter m{slaves[i], true};
            // Tree items decide where there are any; a meter without one stays ticked.
            if (QTreeWidgetItem* item = TV_Result->topLevelItem(int(i))) {
                m.enabled = item->checkState(0) == Qt::Checked;
                for (int j = 0; j < item->childCount() && j < int(m.meter.List_Var.size()); ++j)
                    m.meter.List_Var[std::size_t(j)].Enable =
                        item->child(j)->checkState(0) == Qt::Checked;
            }
            meters.push_back(std::move(m));
        }
        WiredExportOptions o;
        o.scan = scan_type_;
        o.snd_nke = CB_SND_NKE->isChecked();
        o.app_reset = CB_App_Reset->isChecked();
        o.cut_after = cut_after_frames(E_Cut_After);
        o.bcd_to_int = CB_BCD->isChecked();
        result = export_wired(FileName_MBus, meters, o, mode);
    } else {
        std::vector<TSlave_wMBus> meters;
        {
            WirelessMeterList& list = driver_->engine().Wireless_Meters();
            std::lock_guard lock(list.mutex());
            meters = list.meters();
        }
        result = export_wireless(FileName_MBus, meters, CB_BCD->isChecked(), mode);
    }
    if (result.written()) {
        // What was added disabled is named, with the reason.
        QString text = text_of(session_, 1230);
        if (!result.unticked.empty()) {
            text += "\n\n" + text_of(session_, kUntickedLeadText);
            for (const UntickedEntry& entry : result.unticked)
                text += "\n" + qs(unticked_message(entry).render(session_.texts));
        }
        show_message(this, MessageKind::Information, text);
    } else if (result.status == ExportResult::Status::Failed) {
        show_message(this, MessageKind::Error,
                     qs(FileName_MBus.filename().string()) + ": " + qs(result.error));
    }
}

bool TFScanDecode::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (std::size_t i = 0; i < E_IP.size(); ++i) {
            if (watched != E_IP[i] || key->text() != QStringLiteral(".")) continue;
            // "." moves on to the next part of the address and is not typed.
            if (i + 1 < E_IP.size()) {
                E_IP[i + 1]->setFocus();
                E_IP[i + 1]->selectAll();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFScanDecode::done(int result) {
    TMBusScanDecode& engine = driver_->engine();
    if (engine.InScan()) {
        // The closing sequence gets a moment; then the engine stops regardless.
        engine.Abort_Scan();
        QThread::msleep(100);
        engine.Force_Stop();
    }
    Timer_Poll->stop();
    driver_->set_run_event(false);
    QDialog::done(result);
}

}  // namespace vireon::gui
