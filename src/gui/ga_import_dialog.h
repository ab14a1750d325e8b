#pragma once
// "Import Group Addresses": the addresses of a KNX project export as a
// checkable tree (main and middle groups, name, address, type and the row
// each will make), with the start position and the direction of the new
// rows. The KNX access window appends the planned rows on OK.

#include <QDialog>
#include <functional>
#include <vector>

#include "core/session.h"
#include "editors/ga_import.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vireon::gui {

class TFImportGroupAddresses : public QDialog {
    Q_OBJECT
  public:
    TFImportGroupAddresses(Session& session, const KnxAccessTable& table,
                           const GroupAddressExport& exported, QWidget* parent = nullptr);

    // The rows the ticked addresses make with the chosen options.
    const ImportPlan& plan() const { return plan_; }
    const std::vector<GroupAddressEntry>& chosen() const { return chosen_; }
    // Ticks or unticks every address (groups follow).
    void set_all_checked(bool checked);
    // Ticks or unticks the address item of `address` ("1/2/3").
    bool set_checked(const std::string& address, bool checked);

    QTreeWidget* TV_Addresses = nullptr;
    QSpinBox* E_StartPosition = nullptr;
    // Places the values after the last row's value; the start position is
    // then not used.
    QCheckBox* CB_AfterLastRow = nullptr;
    QComboBox* CB_Direction = nullptr;
    QPlainTextEdit* M_Notes = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

  private:
    void Set_Lang();
    void fill_tree();
    QTreeWidgetItem* group_item(int range);
    QTreeWidgetItem* new_group(QTreeWidgetItem* parent, const std::string& name);
    void replan();

    Session& session_;
    const KnxAccessTable& table_;
    const GroupAddressExport& exported_;
    std::vector<QTreeWidgetItem*> items_;        // one per address of the export
    std::vector<QTreeWidgetItem*> range_items_;  // one per range, made when first used
    std::vector<GroupAddressEntry> chosen_;
    ImportPlan plan_;
    bool filling_ = false;
};

// The file dialog of the import, and the import dialog itself, go through
// here so that tests can answer them without showing anything.
using OpenDialogHandler = std::function<QString(const QString& caption, const QString& filter)>;
void set_open_dialog_handler(OpenDialogHandler handler);
QString ask_open_path(QWidget* parent, const QString& caption, const QString& filter);

using ImportDialogHandler = std::function<bool(TFImportGroupAddresses&)>;
void set_import_dialog_handler(ImportDialogHandler handler);
// Shows the dialog modally (or hands it to the test handler); true on OK.
bool run_import_dialog(TFImportGroupAddresses& dialog);

}  // namespace vireon::gui
