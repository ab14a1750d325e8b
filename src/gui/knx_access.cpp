#include "gui/knx_access.h"

#include "gui/ui_common.h"
#include "net/platform.h"

namespace vireon::gui {
namespace {

constexpr int kClientHeight = 337;

TableWindowTexts knx_texts() {
    TableWindowTexts t;
    t.title = 168;
    t.subtitle = 169;
    t.ok = 170;
    t.cancel = 171;
    t.delete_row = 172;
    t.insert_row = 173;
    t.copy_row = 877;
    t.paste_row = 878;
    t.delete_question = 227;
    return t;
}

}  // namespace

TFKNXAccess::TFKNXAccess(Session& session, QWidget* parent)
    : TableWindow(session, QStringLiteral("TFKNXAccess"), knx_texts(), parent) {
    FormCreate();
}

void TFKNXAccess::FormCreate() {
    add_page(QStringLiteral("ACG_KNX_in_Write"));
    prepare(knx_sizes(session_.code(), {}));
    Set_Lang();
}

void TFKNXAccess::prepare(const KnxSizes& sizes) {
    table_.emplace(session_.code(), sizes);
    set_page_table(0, &table_->schema, &table_->grid);
    resize(knx_window_width(session_.code(), sizes), kClientHeight);
}

void TFKNXAccess::FormShow() {
    const ConfigurationFiles& files = session_.conf.files;
    prepare(knx_sizes_from_pargen(session_.code(), files.FileName_ParGen));
    const TableLoad loaded = table_->load(files.FileName_KNX_SetAccess);
    model(0)->cells_changed();
    if (loaded.has_message()) {
        show_message(this, loaded.message(files.FileName_KNX_SetAccess.filename().string()),
                     session_.texts);
    }
}

std::optional<Message> TFKNXAccess::Controllo_dati() {
    return table_->check(net::Get_Decimal_Separator());
}

WriteResult TFKNXAccess::save() {
    return table_->save(session_.conf.files.FileName_KNX_SetAccess, session_.info->version_text);
}

void TFKNXAccess::check_box_changed(int page, int row, int col) {
    (void)page, (void)row;
    if (col != knx::Enable) return;
    CompileRowNumber(table_->grid);
    model(0)->column_changed(knx::N);
}

}  // namespace vireon::gui
