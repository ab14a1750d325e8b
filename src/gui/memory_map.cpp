#include "gui/memory_map.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "compiler/config_warnings.h"
#include "compiler/memory_picture.h"
#include "core/text_table.h"
#include "editors/config_check.h"
#include "editors/knx_access.h"
#include "gui/devicenet.h"
#include "gui/main_window.h"
#include "gui/meter_bus.h"
#include "gui/table_window.h"
#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

constexpr int kTitle = 1343, kSavePng = 1344, kClose = 1345, kFills = 1346, kSends = 1347,
              kReadEnds = 1348, kWriteEnds = 1349, kOverlap = 1350, kByte = 1351, kUnused = 1352,
              kMemory = 1353, kSaveFailed = 1354, kBytesUsedOf = 1355, kPngFilter = 1358,
              kOverlapLegend = 1359, kHint = 1360, kWarningsTitle = 1341, kGoOn = 1342;

const QColor kReadLimit(kReadLimitColour.r, kReadLimitColour.g, kReadLimitColour.b);
const QColor kWriteLimit(kWriteLimitColour.r, kWriteLimitColour.g, kWriteLimitColour.b);

// The section of its file a table is: the page of its window.
int page_of(int table) {
    const auto& tables = memory_tables();
    int page = 0;
    for (int i = 0; i < table; ++i)
        page += tables[std::size_t(i)].file == tables[std::size_t(table)].file;
    return page;
}

}  // namespace

// --- The grid ---------------------------------------------------------------

MemoryGrid::MemoryGrid(TFMemoryMap& owner) : QWidget(&owner), owner_(owner) {
    setObjectName(QStringLiteral("MemoryGrid"));
    setMouseTracking(true);
}

QColor MemoryGrid::table_colour(int table) {
    const Rgb c = memory_table_colour(table);
    return QColor(c.r, c.g, c.b);
}

void MemoryGrid::set_map(const MemoryMap& map) {
    size_ = map.size;
    read_limit_ = map.read_limit;
    write_limit_ = map.write_limit;
    MemoryCells cells = memory_cells(map);
    table_ = std::move(cells.table);
    overlap_ = std::move(cells.overlap);
    const int lines = (size_ + kColumns - 1) / kColumns;
    setFixedSize(kLabelWidth + kColumns * kCellWidth + 1, lines * kCellHeight + 1);
    update();
}

QRect MemoryGrid::cell_rect(int byte) const {
    return {kLabelWidth + (byte % kColumns) * kCellWidth, (byte / kColumns) * kCellHeight,
            kCellWidth, kCellHeight};
}

int MemoryGrid::byte_at(QPoint p) const {
    if (p.x() < kLabelWidth || p.y() < 0) return -1;
    const int column = (p.x() - kLabelWidth) / kCellWidth;
    const int byte = (p.y() / kCellHeight) * kColumns + column;
    return column < kColumns && byte < size_ ? byte : -1;
}

void MemoryGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont small = font();
    small.setPixelSize(9);
    p.setFont(small);
    for (int line = 0; line * kColumns < size_; ++line) {
        p.setPen(kGrey);
        p.drawText(QRect(0, line * kCellHeight, kLabelWidth - 4, kCellHeight),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(line * kColumns));
    }
    for (int b = 0; b < size_; ++b) {
        const QRect r = cell_rect(b);
        const int t = table_[std::size_t(b)];
        p.fillRect(r,
                   t < 0 ? QColor(kUnusedByte.r, kUnusedByte.g, kUnusedByte.b) : table_colour(t));
        p.setPen(QColor(215, 215, 215));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (overlap_[std::size_t(b)]) {
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2));
            p.drawLine(r.topRight() + QPoint(-2, 2), r.bottomLeft() + QPoint(2, -2));
        }
    }
    // An area's limit: a thick line before its first byte beyond.
    auto limit = [&](int end, const QColor& colour, int offset) {
        if (end <= 0 || end > size_) return;
        const QRect r = cell_rect(std::min(end, size_ - 1));
        p.setPen(QPen(colour, 3));
        if (end == size_) {
            p.drawLine(r.topRight() + QPoint(offset, 0), r.bottomRight() + QPoint(offset, 0));
        } else {
            p.drawLine(r.topLeft() + QPoint(offset, 0), r.bottomLeft() + QPoint(offset, 0));
        }
    };
    limit(read_limit_, kReadLimit, 0);
    limit(write_limit_, kWriteLimit, 2);
}

bool MemoryGrid::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int byte = byte_at(help->pos());
        if (byte < 0) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), owner_.byte_text(byte), this, cell_rect(byte));
        }
        return true;
    }
    return QWidget::event(e);
}

void MemoryGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const int byte = byte_at(e->position().toPoint());
    if (byte >= 0) owner_.open_byte(byte);
}

// --- The window -------------------------------------------------------------

TFMemoryMap::TFMemoryMap(Session& session, Opener opener, QWidget* parent)
    : QDialog(parent), session_(session), opener_(std::move(opener)) {
    setObjectName(QStringLiteral("TFMemoryMap"));
    apply_window_style(this);
    auto* layout = new QVBoxLayout(this);
    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    layout->addWidget(L_Summary);
    grid_ = new MemoryGrid(*this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("MemoryScroll"));
    scroll_->setWidget(grid_);
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);
    L_Legend = new QLabel(this);
    L_Legend->setObjectName(QStringLiteral("L_Legend"));
    L_Legend->setTextFormat(Qt::RichText);
    L_Legend->setWordWrap(true);
    layout->addWidget(L_Legend);
    L_Hint = new QLabel(this);
    L_Hint->setObjectName(QStringLiteral("L_Hint"));
    layout->addWidget(L_Hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_SavePng = new QPushButton(this);
    Btn_SavePng->setObjectName(QStringLiteral("Btn_SavePng"));
    Btn_Close = new QPushButton(this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    buttons->addWidget(Btn_SavePng);
    buttons->addWidget(Btn_Close);
    layout->addLayout(buttons);
    connect(Btn_SavePng, &QPushButton::clicked, this, [this] { Btn_SavePngClick(); });
    connect(Btn_Close, &QPushButton::clicked, this, [this] { accept(); });
    Set_Lang();
}

void TFMemoryMap::showEvent(QShowEvent* event) {
    reload();
    QDialog::showEvent(event);
}

void TFMemoryMap::reload() {
    if (session_.conf.is_open()) {
        map_ = build_memory_map(session_.code(), session_.conf.Conf_Path);
    } else {
        // No configuration: the memory of the product, empty.
        map_ = MemoryMap{};
        map_.variant = session_.code();
        map_.size = knx_sizes(session_.code(), [](std::string_view) {
                        return std::optional<std::string>();
                    }).Max_Num_Byte;
    }
    grid_->set_map(map_);
    // Wide enough for the grid and its scroll bar, at most 560 high so the
    // window fits a 1366x768 screen.
    const int bar = 18;
    scroll_->setFixedWidth(grid_->width() + bar + 2 * scroll_->frameWidth());
    scroll_->setMinimumHeight(std::min(grid_->height() + 2 * scroll_->frameWidth(), 560));
    Set_Lang();
}

void TFMemoryMap::Set_Lang() {
    const TextTable& t = session_.texts;
    setWindowTitle(qs(t[kTitle]));
    Btn_SavePng->setText(qs(t[kSavePng]));
    Btn_Close->setText(qs(t[kClose]));
    std::vector<bool> used(std::size_t(map_.size), false);
    for (const MemoryRange& r : map_.ranges) {
        for (int b = r.start; b < r.start + r.length && b < map_.size; ++b)
            used[std::size_t(b)] = true;
    }
    const auto count = std::count(used.begin(), used.end(), true);
    L_Summary->setText(qs(t[kMemory]) + QString::number(count) + qs(t[kBytesUsedOf]) +
                       QString::number(map_.size));
    // The legend: the tables present, the overlap mark and the limits.
    QString legend;
    std::vector<bool> shown(memory_tables().size(), false);
    for (const MemoryRange& r : map_.ranges) {
        if (shown[std::size_t(r.table)]) continue;
        shown[std::size_t(r.table)] = true;
        legend += QStringLiteral(
                      "<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;</span> %2 &nbsp; ")
                      .arg(MemoryGrid::table_colour(r.table).name(),
                           qs(std::string(r.info().section)).toHtmlEscaped());
    }
    legend += QStringLiteral("<span style=\"color:red\"><b>X</b></span> ") +
              qs(t[kOverlapLegend]).toHtmlEscaped();
    if (map_.read_limit > 0) {
        legend += QStringLiteral(" &nbsp; <span style=\"color:%1\"><b>|</b></span> %2 %3")
                      .arg(kReadLimit.name(), qs(t[kReadEnds]).toHtmlEscaped())
                      .arg(map_.read_limit);
    }
    if (map_.write_limit > 0) {
        legend += QStringLiteral(" &nbsp; <span style=\"color:%1\"><b>|</b></span> %2 %3")
                      .arg(kWriteLimit.name(), qs(t[kWriteEnds]).toHtmlEscaped())
                      .arg(map_.write_limit);
    }
    L_Legend->setText(legend);
    L_Hint->setText(qs(t[kHint]));
}

QString TFMemoryMap::byte_text(int byte) const {
    const TextTable& t = session_.texts;
    QStringList lines{qs(t[kByte]) + QString::number(byte)};
    for (const MemoryRange& r : map_.ranges) {
        if (byte < r.start || byte >= r.start + r.length) continue;
        Message m;
        append_range_name(m, r);
        QString line = qs(std::string(r.info().file)) + QStringLiteral(": ") + qs(m.render(t)) +
                       QStringLiteral(" - ") + qs(t[r.use == MemoryUse::Fills ? kFills : kSends]);
        if (r.bits()) {
            const long long lo = std::max(r.bit_begin(), 8LL * byte);
            const long long hi = std::min(r.bit_end(), 8LL * byte + 8);
            line += QStringLiteral(" (bit %1..%2)").arg(lo % 8).arg((hi - 1) % 8);
        }
        lines << line;
    }
    if (lines.size() == 1) lines << qs(t[kUnused]);
    if (grid_->overlapped(byte)) lines << qs(t[kOverlap]);
    return lines.join(QLatin1Char('\n'));
}

const MemoryRange* TFMemoryMap::first_range(int byte) const {
    for (const MemoryRange& r : map_.ranges) {
        if (byte >= r.start && byte < r.start + r.length && r.row > 0) return &r;
    }
    return nullptr;
}

void TFMemoryMap::open_byte(int byte) {
    const MemoryRange* r = first_range(byte);
    if (!r || !opener_) return;
    // The table window reads the files again when shown; the map follows
    // what it saved when it closes.
    opener_(r->info().step, page_of(r->table), r->row, r->item);
    reload();
}

QImage TFMemoryMap::picture() const {
    QImage image(grid_->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    grid_->render(&image);
    return image;
}

bool TFMemoryMap::save_png(const QString& path) {
    return picture().save(path, "PNG");
}

void TFMemoryMap::Btn_SavePngClick() {
    const TextTable& t = session_.texts;
    const QString folder = session_.conf.is_open()
                               ? QString::fromStdString(session_.conf.Conf_Path.string())
                               : QString();
    const QString path = ask_save_path(
        this, {qs(t[kSavePng]), folder, QStringLiteral("memory_map.png"), qs(t[kPngFilter])});
    if (path.isEmpty()) return;
    if (!save_png(path)) show_message(this, MessageKind::Error, qs(t[kSaveFailed]) + path);
}

// --- The main window's part -------------------------------------------------

bool confirm_warnings(QWidget* parent, const Session& session) {
    if (!session.conf.is_open()) return true;
    // A folder that fails its check is not asked about: the compile stops
    // and shows the check's error, so the question would be in vain.
    const auto findings = check_configuration(session.code(), session.conf.Conf_Path,
                                              CheckFindings::ErrorsAndWarnings);
    if (findings.empty()) return true;
    for (const FileFinding& f : findings) {
        if (f.severity == Severity::Error) return true;
    }
    const TextTable& t = session.texts;
    // Every warning: a long list scrolls in the box, the question stays below it.
    QString text = qs(t[kWarningsTitle]) + QLatin1Char('\n');
    for (const FileFinding& w : findings) {
        text +=
            QStringLiteral("\n") + qs(std::string(w.file)) + QStringLiteral(": ") + qs(w.render(t));
    }
    text += QStringLiteral("\n\n") + qs(t[kGoOn]);
    return show_message(parent, MessageKind::Warning, text, true);
}

void add_memory_map(TFVireoneFirmWare& main) {
    Session& session = main.session();
    if (!has_exchange_memory(session.code())) return;
    // Opens the step's window by its button; once that window runs, the
    // row is chosen in it: a table's row, DeviceNet's slave (and its input or
    // output bytes), M-Bus's meter or value.
    auto opener = [&main](StepButton step, int page, int row, int item) {
        QPushButton* b = main.button(std::string(step_button_info(step).control));
        if (!b) return;
        QTimer::singleShot(0, &main, [page, row, item] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* w = qobject_cast<TableWindow*>(modal)) {
                if (page < w->page_count()) w->set_current_page(page);
                w->set_current_row(row);
            } else if (auto* d = qobject_cast<TFDefOffset*>(modal)) {
                if (row >= 1) d->select_slave(row - 1);
                if (page < d->PC_Bytes->count()) d->PC_Bytes->setCurrentIndex(page);
            } else if (auto* m = qobject_cast<TFMeter_Bus*>(modal)) {
                if (row < 1) return;
                if (item >= 1) {
                    m->select_variable(std::size_t(row - 1), std::size_t(item - 1));
                } else {
                    m->select_node(std::size_t(row - 1));
                }
            }
        });
        b->click();
    };
    auto* window = new TFMemoryMap(session, opener, &main);
    main.register_language_window("TFMemoryMap", [window] { window->Set_Lang(); });

    auto* button = new QPushButton(&main);
    button->setObjectName(QStringLiteral("Btn_MemoryMap"));
    button->setIcon(picture(Picture::Table));
    button->setStyleSheet(flat_button_style());
    // Beside the KNX access step, whose table every product with a memory has.
    if (QPushButton* knx = main.button("Btn_KNX_Access"))
        button->setGeometry(258, knx->y(), 170, 36);
    button->setText(button_caption(session.texts[kTitle]));
    button->show();
    main.register_language_window("Btn_MemoryMap", [button, &session] {
        button->setText(button_caption(session.texts[kTitle]));
    });
    QObject::connect(button, &QPushButton::clicked, window, [window] { window->exec(); });
}

}  // namespace vireon::gui
