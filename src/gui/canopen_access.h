#pragma once
// "Set SDO Server", "Set SDO Client" and "Set PDO Access" of the CANopen
// product: two tabs each, no copy and paste.

#include <optional>

#include "editors/canopen_access.h"
#include "gui/table_window.h"

namespace vireon::gui {

class CanopenWindow : public TableWindow {
    Q_OBJECT
  public:
    ~CanopenWindow() override { release_tables(); }
    CanopenTables& tables() { return tables_; }

  protected:
    CanopenWindow(Session& session, CanopenFile file, QWidget* parent);
    void FormShow() override;
    std::optional<Message> Controllo_dati() override;
    int finding_page(const Message& finding) const override;
    WriteResult save() override;

  private:
    std::filesystem::path file() const;
    CanopenTables tables_;
};

class TFSet_SDO_Server_Access : public CanopenWindow {
    Q_OBJECT
  public:
    explicit TFSet_SDO_Server_Access(Session& session, QWidget* parent = nullptr)
        : CanopenWindow(session, CanopenFile::SdoServer, parent) {}
};

class TFSet_SDO_Client_Access : public CanopenWindow {
    Q_OBJECT
  public:
    explicit TFSet_SDO_Client_Access(Session& session, QWidget* parent = nullptr)
        : CanopenWindow(session, CanopenFile::SdoClient, parent) {}
};

class TFSet_PDO_Access : public CanopenWindow {
    Q_OBJECT
  public:
    explicit TFSet_PDO_Access(Session& session, QWidget* parent = nullptr)
        : CanopenWindow(session, CanopenFile::Pdo, parent) {}
};

}  // namespace vireon::gui
