#pragma once
// "Set Communication": edits the communication parameters of the open
// configuration (ParGen.xml), one group box per side of the gateway.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <deque>
#include <QRect>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "editors/pargen.h"
#include "gui/par_gen_rows.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

namespace vireon::gui {

class TFParGen : public QDialog {
    Q_OBJECT
  public:
    TFParGen(Session& session, QWidget* parent = nullptr);

    void Set_Lang();
    // Reloads every value from the configuration's file (done on every show).
    void FormShow();
    // Stacks the shown group boxes and sizes the window.
    void Move_GroupBoxs();
    // Shows the message of the first invalid value; true when all are valid.
    bool Controllo_Dati();
    void Btn_OKClick();
    void Btn_CancelClick();
    void Btn_GB_Collapse(QGroupBox* box);
    void Btn_GB_Expande(QGroupBox* box);

    // The values the controls hold, as they would be saved.
    ParSet values() const;
    QGroupBox* group_box(std::string_view name) const;
    bool is_expanded(QGroupBox* box) const;

    // The user changed something since the window was shown.
    bool Is_Change = false;

    QLabel* L_SW_Code = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

  public slots:
    // Cancel, Escape and the close box: asks before dropping changes.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Row {
        const ParRow* spec = nullptr;
        std::vector<QWidget*> widgets;  // everything the row shows
        QLabel* label = nullptr;
        QLabel* second_label = nullptr;
        QCheckBox* check = nullptr;
        bool applies = false;  // the variant shows this row
    };
    struct Box {
        const ParBox* spec = nullptr;
        QGroupBox* box = nullptr;
        QToolButton* collapse = nullptr;
        QToolButton* expand = nullptr;
        std::vector<Row> rows;
        std::vector<QLineEdit*> octets;  // IP1..4, SM1..4, GAT1..4
        bool expanded = true;
        int content_bottom = 0;
    };

    void FormCreate();
    void create_box(const ParBox& spec, bool in_variant);
    int create_row(Box& box, const ParRow& spec, int top);
    void Collapse_Expand_Creation(Box& box);
    void show_rows(Box& box);
    bool box_shown(const Box& box) const;
    void set_control(const ParKey& key, const std::string& value);
    void On_Change();
    void On_Click();
    void presence_changed(QComboBox* changed);
    void follow_on_command();
    bool octet_key_press(QLineEdit* edit, const QString& text);
    void FormActivate();
    Box* find_box(QGroupBox* box);
    const ParKey* key_for(const std::string& name) const;
    // Widens the caption column to the longest caption of the language:
    // the controls, the boxes and the window move over with it.
    void fit_captions();

    Session& session_;
    int variant_;
    QLabel* L_Title = nullptr;
    std::deque<Box> boxes_;                     // every box, in table order
    std::vector<Box*> shown_order_;             // the variant's boxes, top to bottom
    std::map<std::string, QWidget*> controls_;  // key -> control
    std::map<QLineEdit*, Box*> octet_owner_;
    std::map<QLineEdit*, int> max_lengths_;
    ParSet loaded_;  // the values read at the last show
    bool loading_ = false;
    QComboBox* wire_ = nullptr;
    QComboBox* wireless_ = nullptr;
    QCheckBox* on_command_ = nullptr;
    QLineEdit* on_command_copy_ = nullptr;
    QLineEdit* nb_out_profinet_ = nullptr;
    std::map<QWidget*, QRect> base_geometry_;  // as created, before fitting
    int widen_ = 0;                            // pixels added to the caption column
};

}  // namespace vireon::gui
