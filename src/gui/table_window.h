#pragma once
// The window every table editor is built on: the title strip with the
// product code, one grid (or one tab per grid), and the bottom strip with
// OK, Cancel, Delete Row, Insert Row, Copy Row and Paste Row. A concrete
// editor supplies its tables, its load on showing, its check and its save.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <vector>

#include "core/atomic_file.h"
#include "core/message.h"
#include "core/session.h"
#include "gui/table_model.h"

class QTabWidget;

namespace vireon::gui {

// Text-table indices of the window's own captions and question.
struct TableWindowTexts {
    int title = -1;
    int subtitle = -1;
    int ok = -1;
    int cancel = -1;
    int delete_row = -1;
    int insert_row = -1;
    int copy_row = 877;
    int paste_row = 878;
    int delete_question = -1;  // followed by the row's index
};

// The size (and maximised state) the user leaves a window in, kept in the
// settings under the window's object name and brought back at the next
// showing. A showing that ends as it opened keeps what was remembered.
class WindowPlaceKeeper {
  public:
    // On showing: the remembered place, cut to the screen in use.
    void restore(QWidget& window, Settings& settings);
    // On hiding.
    void remember(const QWidget& window, Settings& settings) const;

  private:
    QSize shown_size_;
    bool shown_maximised_ = false;
};

class TableWindow : public QDialog {
    Q_OBJECT
  public:
    TableWindow(Session& session, const QString& object_name, const TableWindowTexts& texts,
                QWidget* parent);

    void Set_Lang();

    int page_count() const { return int(pages_.size()); }
    int current_page() const;
    void set_current_page(int page);
    TableView* view(int page) const { return pages_.at(std::size_t(page)).view; }
    TableModel* model(int page) const { return pages_.at(std::size_t(page)).model; }
    // The grid row (1-based) the row operations act on in the page in front.
    int current_row() const;
    void set_current_row(int row);
    // A row of this page was copied during this showing (the paste flag).
    bool copied(int page) const { return pages_.at(std::size_t(page)).copied; }

    void Btn_OKClick();
    void Btn_CancelClick() { reject(); }
    // Asks "Discard the changes?" when a grid differs from what was loaded.
    void reject() override;
    // A grid differs from what was loaded.
    bool changed() const;
    void Btn_InsRowClick();
    void Btn_DelRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();

    QLabel* L_SW_Code = nullptr;
    QLabel* L_Title = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_DelRow = nullptr;
    QPushButton* Btn_InsRow = nullptr;
    QPushButton* Btn_CopyRow = nullptr;
    QPushButton* Btn_PasteRow = nullptr;

  protected:
    // Adds a grid page (a tab captioned `tab_text` when there are several).
    int add_page(const QString& grid_name, int tab_text = -1);
    // Shows `grid` as `schema` describes it: headers, widths, hidden columns.
    void set_page_table(int page, const TableSchema* schema, Grid* grid);
    // Detaches every grid from its view. A window that owns its tables calls
    // this in its destructor: the views outlive the derived members and may
    // still paint while the dialog is torn down.
    void release_tables();

    // Showing: reset and reload the tables.
    virtual void FormShow() = 0;
    // The check run by OK: the message of the first fault, none when valid.
    virtual std::optional<Message> Controllo_dati() = 0;
    // Writes the file(s); called only after a passing check.
    virtual WriteResult save() = 0;
    // The grid a finding of `Controllo_dati` is about; windows with several
    // grids say which one, a single grid is the only candidate.
    virtual int finding_page(const Message& finding) const {
        (void)finding;
        return page_count() > 1 ? current_page() : 0;
    }
    // The user ticked or unticked a check box.
    virtual void check_box_changed(int page, int row, int col) { (void)page, (void)row, (void)col; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    Session& session_;

  private:
    struct Page {
        int tab_text = -1;
        const TableSchema* schema = nullptr;
        Grid* grid = nullptr;
        TableView* view = nullptr;
        TableModel* model = nullptr;
        bool copied = false;
    };
    Page& front();
    const Page& front() const;
    void apply_headers(Page& page);
    // Column widths: the schema's (or the current) width, widened so that
    // every caption and a four-digit row number fit.
    void fit_columns(Page& page, bool from_schema);
    void order_tabs();
    // The first shown column after "N".
    int first_field(const Page& page) const;
    // Asks before a save would leave out rows holding data; false on No.
    bool confirm_rows_left_out();
    void row_number_clicked(int page, const QModelIndex& index);
    // Brings the row (and the cell, where known) a finding names to the
    // front, selected and in view.
    void show_finding_place(const Message& finding);
    // The size (and maximised state) the user left this window in.
    void restore_place();
    void remember_place();

    TableWindowTexts texts_;
    std::vector<Page> pages_;
    WindowPlaceKeeper place_;
    QTabWidget* tabs_ = nullptr;
};

}  // namespace vireon::gui
