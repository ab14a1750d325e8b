#pragma once
// The frame windows of the J1939 product ("Receive J1939 Frames", "Transmit
// J1939 Frames") and of the NMEA 2000 product ("Receive NMEA 2000 Frames",
// "Transmit NMEA 2000 Frames"): one table each, shown by the main window's
// "Receive Frames" and "Send Frames" steps.

#include <QString>
#include <optional>

#include "editors/frame_tables.h"
#include "gui/table_window.h"

namespace vireon::gui {

class FrameTableWindow : public TableWindow {
    Q_OBJECT
  public:
    FrameTableWindow(Session& session, FrameKind kind, const QString& object_name, QWidget* parent);
    ~FrameTableWindow() override { release_tables(); }

    // Captions, headers and, in the NMEA 2000 windows, the button hints.
    void Set_Lang();

    FrameTable& table() { return table_; }
    const FrameTable& table() const { return table_; }
    // The hint of a column header (`GridHint`); empty when it has none.
    QString column_hint(int col) const;

  protected:
    void FormShow() override;
    std::optional<Message> Controllo_dati() override;
    WriteResult save() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    const std::filesystem::path& file() const;

    FrameTable table_;
};

class TFReceiveJ1939 : public FrameTableWindow {
  public:
    explicit TFReceiveJ1939(Session& session, QWidget* parent = nullptr)
        : FrameTableWindow(session, FrameKind::J1939Receive, QStringLiteral("TFReceiveJ1939"),
                           parent) {}
};

class TFTransmitJ1939 : public FrameTableWindow {
  public:
    explicit TFTransmitJ1939(Session& session, QWidget* parent = nullptr)
        : FrameTableWindow(session, FrameKind::J1939Transmit, QStringLiteral("TFTransmitJ1939"),
                           parent) {}
};

class TFReceiveNMEA : public FrameTableWindow {
  public:
    explicit TFReceiveNMEA(Session& session, QWidget* parent = nullptr)
        : FrameTableWindow(session, FrameKind::NmeaReceive, QStringLiteral("TFReceiveNMEA"),
                           parent) {}
};

class TFTransmitNMEA : public FrameTableWindow {
  public:
    explicit TFTransmitNMEA(Session& session, QWidget* parent = nullptr)
        : FrameTableWindow(session, FrameKind::NmeaTransmit, QStringLiteral("TFTransmitNMEA"),
                           parent) {}
};

}  // namespace vireon::gui
