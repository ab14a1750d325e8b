#pragma once
// "Receive Frames" and "Send Frames" of the CAN product: the CAN frame
// tables of the open configuration, one grid each.

#include <optional>

#include "editors/can_frames.h"
#include "gui/header_hints.h"
#include "gui/table_window.h"

namespace vireon::gui {

class CanFramesWindow : public TableWindow {
    Q_OBJECT
  public:
    ~CanFramesWindow() override { release_tables(); }

    void Set_Lang();
    CanFrameTable& table() { return table_; }
    const HeaderHints* header_hints() const { return hints_; }

  protected:
    CanFramesWindow(Session& session, bool send, QWidget* parent);
    void FormShow() override;
    std::optional<Message> Controllo_dati() override;
    WriteResult save() override;

  private:
    const std::filesystem::path& file() const;
    CanFrameTable table_;
    HeaderHints* hints_ = nullptr;
};

class TFReceiveCAN : public CanFramesWindow {
    Q_OBJECT
  public:
    explicit TFReceiveCAN(Session& session, QWidget* parent = nullptr)
        : CanFramesWindow(session, false, parent) {}
    TableView* ACG_CAN_Receive() const { return view(0); }
};

class TFTransmitCAN : public CanFramesWindow {
    Q_OBJECT
  public:
    explicit TFTransmitCAN(Session& session, QWidget* parent = nullptr)
        : CanFramesWindow(session, true, parent) {}
    TableView* ACG_CAN_Transmit() const { return view(0); }
};

}  // namespace vireon::gui
