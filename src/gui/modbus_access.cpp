#include "gui/modbus_access.h"

#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

constexpr int kClientHeight = 337;

TableWindowTexts rtu_texts() {
    TableWindowTexts t;
    t.title = 230;
    t.subtitle = 231;
    t.ok = 232;
    t.cancel = 233;
    t.delete_row = 234;
    t.insert_row = 235;
    t.delete_question = 280;
    return t;
}

TableWindowTexts tcp_texts() {
    constexpr int base = TFModbus_TCP_Master_Set_Access::Ind_Lang;
    TableWindowTexts t;
    t.title = base;
    t.subtitle = base + 1;
    t.ok = base + 2;
    t.cancel = base + 3;
    t.delete_row = base + 4;
    t.insert_row = base + 5;
    t.delete_question = base + 56;
    return t;
}

}  // namespace

ModbusAccessWindow::ModbusAccessWindow(Session& session, ModbusLink link,
                                       const QString& object_name, const TableWindowTexts& texts,
                                       int read_tab, int write_tab, int client_width,
                                       QWidget* parent)
    : TableWindow(session, object_name, texts, parent), table_(link) {
    add_page(QStringLiteral("ASG_Modbus_Read"), read_tab);
    add_page(QStringLiteral("ASG_Modbus_Write"), write_tab);
    set_page_table(0, &table_.read_schema, &table_.read);
    set_page_table(1, &table_.write_schema, &table_.write);
    resize(client_width, kClientHeight);
    Set_Lang();
}

const std::filesystem::path& ModbusAccessWindow::file() const {
    const ConfigurationFiles& files = session_.conf.files;
    return table_.link == ModbusLink::Tcp ? files.FileName_ModbusTCPM_SetAccess
                                          : files.FileName_ModbusM_SetAccess;
}

void ModbusAccessWindow::FormShow() {
    const TableLoad loaded = table_.load(file());
    model(0)->cells_changed();
    model(1)->cells_changed();
    if (loaded.has_message()) {
        show_message(this, loaded.message(file().filename().string()), session_.texts);
    }
}

std::optional<Message> ModbusAccessWindow::Controllo_dati() {
    return table_.check();
}

WriteResult ModbusAccessWindow::save() {
    return table_.save(file());
}

int ModbusAccessWindow::finding_page(const Message& finding) const {
    return table_.check_grid(false) == finding ? 0 : 1;
}

TFSetAccess::TFSetAccess(Session& session, QWidget* parent)
    : ModbusAccessWindow(session, ModbusLink::Rtu, QStringLiteral("TFSetAccess"), rtu_texts(), 236,
                         237, 1051, parent) {}

TFModbus_TCP_Master_Set_Access::TFModbus_TCP_Master_Set_Access(Session& session, QWidget* parent)
    : ModbusAccessWindow(session, ModbusLink::Tcp, QStringLiteral("TFModbus_TCP_Master_Set_Access"),
                         tcp_texts(), Ind_Lang + 6, Ind_Lang + 7, 1100, parent) {}

}  // namespace vireon::gui
