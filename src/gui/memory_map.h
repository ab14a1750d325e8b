#pragma once
// The Memory Map window: every byte of the gateway's exchange memory as a
// grid of 32 to a line, each cell coloured by the table whose row fills or
// sends it, overlapping fills marked, the read and write area limits drawn.
// Hovering a cell lists its rows; a double-click opens that table's window at
// that row (Define Offset at the slave, the M-Bus network at the meter or
// value). The picture can be saved as PNG. The map is domain code
// (compiler/memory_map.h); this window only draws it.

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

#include "compiler/memory_map.h"
#include "compiler/memory_picture.h"
#include "core/session.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace vireon::gui {

class TFVireoneFirmWare;

class MemoryGrid;

class TFMemoryMap : public QDialog {
    Q_OBJECT
  public:
    // Opens the window of a table at a page (the section of its file), a
    // row and the part of the row (MemoryRange::item); the main window gives
    // the one that clicks the step's button.
    using Opener = std::function<void(StepButton step, int page, int row, int item)>;

    TFMemoryMap(Session& session, Opener opener, QWidget* parent = nullptr);

    void Set_Lang();
    // Reads the open configuration again.
    void reload();
    const MemoryMap& map() const { return map_; }
    // The rows of one byte, one line each, in the current language.
    QString byte_text(int byte) const;
    // The first row on the byte (for the double-click), or none.
    const MemoryRange* first_range(int byte) const;
    void open_byte(int byte);
    // The grid as a picture, and saved as PNG at `path`.
    QImage picture() const;
    bool save_png(const QString& path);
    void Btn_SavePngClick();
    MemoryGrid* grid() const { return grid_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Session& session_;
    Opener opener_;
    MemoryMap map_;
    MemoryGrid* grid_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* L_Summary = nullptr;
    QLabel* L_Legend = nullptr;
    QLabel* L_Hint = nullptr;
    QPushButton* Btn_SavePng = nullptr;
    QPushButton* Btn_Close = nullptr;
};

// The grid widget: one cell per byte.
class MemoryGrid : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kColumns = kMapColumns;
    static constexpr int kCellWidth = kMapCellWidth;
    static constexpr int kCellHeight = kMapCellHeight;
    static constexpr int kLabelWidth = 40;

    explicit MemoryGrid(TFMemoryMap& owner);
    void set_map(const MemoryMap& map);
    // The byte under a point of the widget, or -1.
    int byte_at(QPoint p) const;
    QRect cell_rect(int byte) const;
    // Cells filled by two rows of one side.
    bool overlapped(int byte) const { return overlap_.at(std::size_t(byte)); }
    int table_of(int byte) const { return table_.at(std::size_t(byte)); }
    static QColor table_colour(int table);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    TFMemoryMap& owner_;
    int size_ = 0, read_limit_ = 0, write_limit_ = 0;
    std::vector<int> table_;  // first table on each byte; -1: unused
    std::vector<bool> overlap_;
};

// Before "Update Device" compiles: the warnings of the configuration and the
// question whether to go on. True: go on (also when there is no warning).
bool confirm_warnings(QWidget* parent, const Session& session);

// The "Memory Map" button of the main window and its window, for every
// product with an exchange memory.
void add_memory_map(TFVireoneFirmWare& main);

}  // namespace vireon::gui
