#include "gui/dmx_defaults.h"

#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

TableWindowTexts dmx_texts() {
    TableWindowTexts t;
    t.title = 879;
    t.subtitle = 880;
    t.ok = 881;
    t.cancel = 882;
    return t;
}

}  // namespace

TFDMXDefVal::TFDMXDefVal(Session& session, QWidget* parent)
    : TableWindow(session, QStringLiteral("TFDMXDefVal"), dmx_texts(), parent) {
    add_page(QStringLiteral("ASG_DMX"));
    prepare(dmx::DefaultChannels);
    resize(475, 337);
    // One row per channel: nothing to insert, delete, copy or paste.
    for (QPushButton* b : {Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow}) b->setVisible(false);
    Set_Lang();
}

void TFDMXDefVal::prepare(int channels) {
    table_.emplace(channels);
    set_page_table(0, &table_->schema, &table_->grid);
}

void TFDMXDefVal::FormShow() {
    const ConfigurationFiles& files = session_.conf.files;
    prepare(dmx_channel_count(files.FileName_ParGen));
    // The headers of the new grid.
    Set_Lang();
    const TableLoad loaded = table_->load(files.FileName_DMX_Default_Values);
    model(0)->cells_changed();
    if (auto m = dmx_load_message(loaded, table_->channels())) {
        show_message(this, *m, session_.texts);
    }
}

WriteResult TFDMXDefVal::save() {
    return table_->save(session_.conf.files.FileName_DMX_Default_Values);
}

}  // namespace vireon::gui
