#include "gui/frame_tables.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

TableWindowTexts texts_of(const FrameTableInfo& info) {
    TableWindowTexts t;
    t.title = info.title;
    t.subtitle = info.subtitle;
    t.ok = info.ok;
    t.cancel = info.cancel;
    t.delete_row = info.delete_row;
    t.insert_row = info.insert_row;
    t.copy_row = info.copy_row;
    t.paste_row = info.paste_row;
    t.delete_question = info.delete_question;
    return t;
}

}  // namespace

FrameTableWindow::FrameTableWindow(Session& session, FrameKind kind, const QString& object_name,
                                   QWidget* parent)
    : TableWindow(session, object_name, texts_of(frame_info(kind)), parent), table_(kind) {
    FormCreate();
}

void FrameTableWindow::FormCreate() {
    const FrameTableInfo& info = frame_info(table_.kind);
    add_page(info.receive ? QStringLiteral("ASG_Receive") : QStringLiteral("ASG_Transmit"));
    set_page_table(0, &table_.schema, &table_.grid);
    resize(info.width, info.height);
    // Every frame table copies and pastes rows.
    Btn_CopyRow->setVisible(info.copy_paste);
    Btn_PasteRow->setVisible(info.copy_paste);
    if (info.first_column_hint >= 0)
        view(0)->horizontalHeader()->viewport()->installEventFilter(this);
    Set_Lang();
}

void FrameTableWindow::Set_Lang() {
    TableWindow::Set_Lang();
    const FrameTableInfo& info = frame_info(table_.kind);
    if (info.first_button_hint < 0) return;
    QPushButton* buttons[] = {Btn_OK,     Btn_Cancel,  Btn_DelRow,
                              Btn_InsRow, Btn_CopyRow, Btn_PasteRow};
    int index = info.first_button_hint;
    for (QPushButton* b : buttons) b->setToolTip(qs(session_.texts[index++]));
}

QString FrameTableWindow::column_hint(int col) const {
    const FrameTableInfo& info = frame_info(table_.kind);
    if (info.first_column_hint < 0 || col < 1 || col >= table_.schema.cols()) return {};
    return qs(session_.texts[info.first_column_hint + col - 1]);
}

bool FrameTableWindow::eventFilter(QObject* watched, QEvent* event) {
    // `GridHint`: the hint of the column under the mouse on the header row.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = column_hint(view(0)->horizontalHeader()->logicalIndexAt(help->pos()));
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), hint, view(0));
        }
        return true;
    }
    return TableWindow::eventFilter(watched, event);
}

const std::filesystem::path& FrameTableWindow::file() const {
    const ConfigurationFiles& f = session_.conf.files;
    switch (table_.kind) {
        case FrameKind::J1939Receive:
            return f.FileName_J1939_Rec_Frames;
        case FrameKind::J1939Transmit:
            return f.FileName_J1939_Send_Frames;
        case FrameKind::NmeaReceive:
            return f.FileName_NMEA_Rec_Frames;
        case FrameKind::NmeaTransmit:
            break;
    }
    return f.FileName_NMEA_Send_Frames;
}

void FrameTableWindow::FormShow() {
    const TableLoad loaded = table_.load(file());
    model(0)->cells_changed();
    if (loaded.has_message())
        show_message(this, loaded.message(file().filename().string()), session_.texts);
}

std::optional<Message> FrameTableWindow::Controllo_dati() {
    return table_.check();
}

WriteResult FrameTableWindow::save() {
    return table_.save(file());
}

}  // namespace vireon::gui
