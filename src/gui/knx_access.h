#pragma once
// "KNX Set Access": the KNX access table of the open configuration.

#include <optional>

#include "editors/knx_access.h"
#include "gui/table_window.h"

namespace vireon::gui {

class TFKNXAccess : public TableWindow {
    Q_OBJECT
  public:
    TFKNXAccess(Session& session, QWidget* parent = nullptr);
    ~TFKNXAccess() override { release_tables(); }

    // The table of the current showing (sizes, schema, cells).
    const KnxAccessTable& table() const { return *table_; }
    KnxAccessTable& table() { return *table_; }
    TableView* ACG_KNX_in_Write() const { return view(0); }
    bool Do_Copy_In_Write() const { return copied(0); }

    // Captions of the table window and of the import button.
    void Set_Lang();
    // Reads a group-address export chosen by the user and appends the rows
    // ticked in the import dialog below the table's last row.
    void Btn_ImportClick();
    QPushButton* Btn_Import = nullptr;

  protected:
    void FormShow() override;
    std::optional<Message> Controllo_dati() override;
    WriteResult save() override;
    void check_box_changed(int page, int row, int col) override;

  private:
    void FormCreate();
    // Sizes, schema and column layout for the variant and the given sizes.
    void prepare(const KnxSizes& sizes);

    std::optional<KnxAccessTable> table_;
};

}  // namespace vireon::gui
