#include "gui/can_frames.h"

#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

constexpr int kClientHeight = 337;

TableWindowTexts texts(bool send) {
    const int base = send ? 1100 : 1000;
    TableWindowTexts t;
    t.title = base;
    t.subtitle = base + 1;
    t.ok = base + 2;
    t.cancel = base + 3;
    t.delete_row = base + 4;
    t.insert_row = base + 5;
    t.copy_row = base + 6;
    t.paste_row = base + 7;
    t.delete_question = send ? 1161 : 1058;
    return t;
}

}  // namespace

CanFramesWindow::CanFramesWindow(Session& session, bool send, QWidget* parent)
    : TableWindow(session, send ? QStringLiteral("TFTransmitCAN") : QStringLiteral("TFReceiveCAN"),
                  texts(send), parent),
      table_(send) {
    add_page(send ? QStringLiteral("ACG_CAN_Transmit") : QStringLiteral("ACG_CAN_Receive"));
    set_page_table(0, &table_.schema, &table_.grid);
    hints_ = new HeaderHints(view(0), session_.texts,
                             send ? can_send_column_hints() : can_receive_column_hints());
    resize(send ? 1100 : 1010, kClientHeight);
    Set_Lang();
}

void CanFramesWindow::Set_Lang() {
    TableWindow::Set_Lang();
    const int first_hint = table_.send ? 1125 : 1023;
    QPushButton* buttons[] = {Btn_OK,     Btn_Cancel,  Btn_DelRow,
                              Btn_InsRow, Btn_CopyRow, Btn_PasteRow};
    for (int i = 0; i < 6; ++i) buttons[i]->setToolTip(qs(session_.texts.get(first_hint + i)));
}

const std::filesystem::path& CanFramesWindow::file() const {
    const ConfigurationFiles& f = session_.conf.files;
    return table_.send ? f.FileName_CAN_Send_Frames : f.FileName_CAN_Rec_Frames;
}

void CanFramesWindow::FormShow() {
    const TableLoad loaded = table_.load(file());
    model(0)->cells_changed();
    if (loaded.has_message())
        show_message(this, loaded.message(file().filename().string()), session_.texts);
}

std::optional<Message> CanFramesWindow::Controllo_dati() {
    return table_.check();
}

WriteResult CanFramesWindow::save() {
    return table_.save(file(), session_.info->version_text);
}

}  // namespace vireon::gui
