#pragma once
// "Set Access" of the Modbus master products: the "Modbus Read" and
// "Modbus Write" tables of the RTU master (TFSetAccess) and of the TCP
// master (TFModbus_TCP_Master_Set_Access).

#include <optional>

#include "editors/modbus_access.h"
#include "gui/table_window.h"

namespace vireon::gui {

// What both windows share: two tabs over the two tables of the link.
class ModbusAccessWindow : public TableWindow {
    Q_OBJECT
  public:
    ModbusAccessWindow(Session& session, ModbusLink link, const QString& object_name,
                       const TableWindowTexts& texts, int read_tab, int write_tab, int client_width,
                       QWidget* parent);
    ~ModbusAccessWindow() override { release_tables(); }

    const ModbusAccessTable& table() const { return table_; }
    ModbusAccessTable& table() { return table_; }

  protected:
    void FormShow() override;
    std::optional<Message> Controllo_dati() override;
    int finding_page(const Message& finding) const override;
    WriteResult save() override;

  private:
    const std::filesystem::path& file() const;
    ModbusAccessTable table_;
};

class TFSetAccess : public ModbusAccessWindow {
    Q_OBJECT
  public:
    explicit TFSetAccess(Session& session, QWidget* parent = nullptr);
    TableView* ASG_Modbus_Read() const { return view(0); }
    TableView* ASG_Modbus_Write() const { return view(1); }
};

class TFModbus_TCP_Master_Set_Access : public ModbusAccessWindow {
    Q_OBJECT
  public:
    // The first text of the window; every caption is an offset from it.
    static constexpr int Ind_Lang = 281;

    explicit TFModbus_TCP_Master_Set_Access(Session& session, QWidget* parent = nullptr);
    TableView* ASG_Modbus_Read() const { return view(0); }
    TableView* ASG_Modbus_Write() const { return view(1); }
};

}  // namespace vireon::gui
