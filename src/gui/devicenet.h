#pragma once
// The two windows of the DeviceNet master product: "DeviceNet Network" (the
// slaves and their byte counts) and "Define Offset" (where every byte of
// every slave lies in the exchange memory).

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "editors/devicenet.h"
#include "gui/table_window.h"

class QTabWidget;

namespace vireon::gui {

class TFDNet : public TableWindow {
    Q_OBJECT
  public:
    explicit TFDNet(Session& session, QWidget* parent = nullptr);
    ~TFDNet() override { release_tables(); }

    DNetNetwork& network() { return network_; }
    TableView* ASG_Net() const { return view(0); }

  protected:
    void FormShow() override;
    std::optional<Message> Controllo_dati() override { return network_.check(); }
    WriteResult save() override;

  private:
    DNetNetwork network_;
};

class TFDefOffset : public QDialog {
    Q_OBJECT
  public:
    explicit TFDefOffset(Session& session, QWidget* parent = nullptr);
    ~TFDefOffset() override;

    void Set_Lang();

    // The slave whose bytes the tabs show (0-based); -1 with no slave.
    int selected_slave() const { return selected_; }
    void select_slave(int slave);
    const DNetOffsets& offsets() const { return data_; }
    TableView* grid(bool input) const { return input ? ASG_ByteIN : ASG_ByteOUT; }

    void bitbtn1Click();

    QLabel* L_SW_Code = nullptr;
    QLabel* L_Title = nullptr;
    QLabel* L_Select = nullptr;
    QLabel* L_Position = nullptr;
    QLabel* L_None = nullptr;
    TableView* ACG_DN_Slaves = nullptr;
    QTabWidget* PC_Bytes = nullptr;
    TableView* ASG_ByteIN = nullptr;
    TableView* ASG_ByteOUT = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    // Asks "Discard the changes?" when a byte differs from what was loaded.
    void reject() override;
    bool changed();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Every slave's byte grids, both directions, in slave order.
    std::vector<Grid> byte_grids() const;
    void FormCreate();
    void FormShow();
    void ACG_DN_SlavesClick(int slave);
    void Select_First();
    // Shows the bytes of `slave` in both tabs (none: empty grids).
    void Update_Slave_DN(int slave);
    // Stores both tabs into the selected slave's record.
    void Save_Data_ByteIN_ByteOUT();
    void apply_headers();

    Session& session_;
    DNetOffsets data_;
    Grid in_grid_{1, 3};
    Grid out_grid_{1, 3};
    std::vector<Grid> loaded_bytes_;
    int selected_ = -1;
    bool updating_ = false;
    WindowPlaceKeeper place_;
    // The undo histories of the slaves not shown (in, out), by slave.
    std::map<int, std::array<std::unique_ptr<QUndoStack>, 2>> histories_;
};

}  // namespace vireon::gui
