#include "gui/canopen_access.h"

#include "gui/ui_common.h"

namespace vireon::gui {
namespace {

constexpr int kClientHeight = 337;

struct WindowData {
    const char* object_name;
    int first_text;  // title; sub-title, OK, Cancel, Delete Row, Insert Row, tabs follow
    int delete_question;
    int width;
    const char* grids[2];
};

WindowData data_of(CanopenFile f) {
    switch (f) {
        case CanopenFile::SdoServer:
            return {"TFSet_SDO_Server_Access", 473, 514, 749, {"ASG_SDO_Read", "ASG_SDO_Write"}};
        case CanopenFile::SdoClient:
            return {"TFSet_SDO_Client_Access", 515, 565, 798, {"ASG_SDO_Read", "ASG_SDO_Write"}};
        case CanopenFile::Pdo:
            return {"TFSet_PDO_Access", 566, 624, 798, {"ASG_Receive_PDO", "ASG_Transmit_PDO"}};
    }
    return {};
}

TableWindowTexts texts(const WindowData& d) {
    TableWindowTexts t;
    t.title = d.first_text;
    t.subtitle = d.first_text + 1;
    t.ok = d.first_text + 2;
    t.cancel = d.first_text + 3;
    t.delete_row = d.first_text + 4;
    t.insert_row = d.first_text + 5;
    t.delete_question = d.delete_question;
    return t;
}

}  // namespace

CanopenWindow::CanopenWindow(Session& session, CanopenFile f, QWidget* parent)
    : TableWindow(session, QString::fromLatin1(data_of(f).object_name), texts(data_of(f)), parent),
      tables_(f) {
    const WindowData d = data_of(f);
    for (int i = 0; i < 2; ++i) {
        add_page(QString::fromLatin1(d.grids[i]), d.first_text + 6 + i);
        set_page_table(i, &tables_.schema[std::size_t(i)], &tables_.grid[std::size_t(i)]);
    }
    resize(d.width, kClientHeight);
    Set_Lang();
}

std::filesystem::path CanopenWindow::file() const {
    const ConfigurationFiles& f = session_.conf.files;
    switch (tables_.file) {
        case CanopenFile::SdoServer:
            return f.FileName_SDO_Server_CANopen;
        case CanopenFile::SdoClient:
            return f.FileName_SDO_Client_CANopen;
        case CanopenFile::Pdo:
            return f.FileName_PDO_CANopen;
    }
    return {};
}

void CanopenWindow::FormShow() {
    const TableLoad loaded = tables_.load(file());
    model(0)->cells_changed();
    model(1)->cells_changed();
    set_current_page(0);
    if (loaded.has_message())
        show_message(this, loaded.message(file().filename().string()), session_.texts);
}

std::optional<Message> CanopenWindow::Controllo_dati() {
    return tables_.check();
}

WriteResult CanopenWindow::save() {
    return tables_.save(file());
}

int CanopenWindow::finding_page(const Message& finding) const {
    // A finding of one grid's own rules; a duplicate entry spans both.
    for (int i = 0; i < 2; ++i) {
        if (check_canopen_section(tables_.file, i, tables_.grid[std::size_t(i)]) == finding)
            return i;
    }
    return TableWindow::finding_page(finding);
}

}  // namespace vireon::gui
