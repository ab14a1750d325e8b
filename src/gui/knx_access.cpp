#include "gui/knx_access.h"

#include <QHBoxLayout>

#include "gui/ga_import_dialog.h"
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
    // The import button joins the row buttons of the bottom strip.
    Btn_Import = new QPushButton(Btn_InsRow->parentWidget());
    Btn_Import->setObjectName(QStringLiteral("Btn_Import"));
    Btn_Import->setAutoDefault(false);
    if (auto* strip = qobject_cast<QHBoxLayout*>(Btn_InsRow->parentWidget()->layout()))
        strip->insertWidget(strip->indexOf(Btn_InsRow), Btn_Import);
    connect(Btn_Import, &QPushButton::clicked, this, &TFKNXAccess::Btn_ImportClick);
    prepare(knx_sizes(session_.code(), {}));
    Set_Lang();
}

void TFKNXAccess::Set_Lang() {
    TableWindow::Set_Lang();
    Btn_Import->setText(qs(session_.texts[ga_text::Import]));
}

void TFKNXAccess::Btn_ImportClick() {
    ACG_KNX_in_Write()->commit_edit();
    const TextTable& t = session_.texts;
    if (const auto blocked = import_blocked(*table_)) {
        show_message(this, *blocked, t);
        return;
    }
    const QString path = ask_open_path(this, qs(t[ga_text::Import]), qs(t[ga_text::FileFilter]));
    if (path.isEmpty()) return;
    const GroupAddressExport exported = read_group_address_export(path.toStdString());
    if (!exported.ok()) {
        show_message(this, Message(ga_text::FileError).literal(exported.error), t);
        return;
    }
    if (exported.addresses.empty()) {
        Message m(ga_text::Imported);
        m.literal("0");
        for (const Message& p : exported.problems) m.literal("\n" + p.render(t));
        show_message(this, m, t);
        return;
    }
    TFImportGroupAddresses dialog(session_, *table_, exported, this);
    if (!run_import_dialog(dialog)) return;
    const ImportPlan& plan = dialog.plan();
    // One step of the grid's undo history.
    model(0)->record(1, table_->grid.rows() - 1, [&] { apply_import(*table_, plan); });
    if (!plan.rows.empty()) set_current_row(plan.rows.front().row);
    // What the user still has to complete stays in view after the dialog.
    Message summary(ga_text::Imported, plan.notes.empty() && exported.problems.empty()
                                           ? MessageKind::Information
                                           : MessageKind::Warning);
    summary.literal(std::to_string(plan.rows.size()));
    for (const Message& p : exported.problems) summary.literal("\n" + p.render(t));
    for (const Message& n : plan.notes) summary.literal("\n" + n.render(t));
    show_message(this, summary, t);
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
