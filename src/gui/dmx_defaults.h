#pragma once
// "DMX Default Value": the value every DMX channel starts with, one row per
// channel of the configuration.

#include <optional>

#include "editors/dmx_defaults.h"
#include "gui/table_window.h"

namespace vireon::gui {

class TFDMXDefVal : public TableWindow {
    Q_OBJECT
  public:
    explicit TFDMXDefVal(Session& session, QWidget* parent = nullptr);
    ~TFDMXDefVal() override { release_tables(); }

    const DmxDefaults& defaults() const { return *table_; }
    TableView* ASG_DMX() const { return view(0); }

  protected:
    void FormShow() override;
    std::optional<Message> Controllo_dati() override { return table_->check(); }
    WriteResult save() override;

  private:
    void prepare(int channels);
    std::optional<DmxDefaults> table_;
};

}  // namespace vireon::gui
