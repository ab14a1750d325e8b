#pragma once
// "Software Options": the language of the program and the internet options
// with the update check.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/session.h"

namespace vireon::net {
class VersionQuery;
}

namespace vireon::gui {

class TFSoftOptions : public QDialog {
    Q_OBJECT
  public:
    // `change_language` is the main window's Change_Language.
    TFSoftOptions(Session& session, std::function<void()> change_language,
                  QWidget* parent = nullptr);

    void Set_Lang();
    void Update_Lang_Page(int page);
    void Btn_NextClick(QPushButton* sender);
    void LangClick(int slot);  // 1 .. 6
    void Update_CheckBox();
    void Btn_Check_UpdateClick();
    void Btn_OKClick();

    std::vector<std::string> SL_Languages;
    int Show_Page = 1;
    std::string Language_In_Use;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PC_Options = nullptr;
    QWidget* TS_Language = nullptr;
    QWidget* TS_Con_Options = nullptr;
    QLabel* L_Sel_Lang = nullptr;
    std::array<QLabel*, 6> I_L{};
    std::array<QLabel*, 6> L_L{};
    QPushButton* Btn_Prev = nullptr;
    QPushButton* Btn_Next = nullptr;
    QLabel* L_Page_Lang = nullptr;
    QCheckBox* CB_En_Con = nullptr;
    QCheckBox* CB_Update = nullptr;
    QPushButton* Btn_Check_Update = nullptr;
    QLabel* LL_Check_Update = nullptr;
    QCheckBox* CB_Reopen = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    // True while an update check runs.
    bool checking() const;
    net::VersionQuery* query() const { return query_; }

    // Cancel (or closing the window) takes back a language picked here, so
    // that screen and settings agree again.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    void Create_Lang_List();
    void check_finished(const QString& reply);
    // The line under "Check for updates" in the current language.
    void show_check_state();

    // What the line under "Check for updates" says.
    enum class CheckState { None, Running, Failed, NewVersion, NoUpdate };
    CheckState check_state_ = CheckState::None;
    Session& session_;
    std::function<void()> change_language_;
    net::VersionQuery* query_ = nullptr;
};

// Shows the download link of a newer version in `label` with the caption
// `text`, or hides or plain-texts the label when there is none.
void set_update_link(QLabel* label, const Session& session, int text);

}  // namespace vireon::gui
