#pragma once
// "Create New Configuration": asks for a name and creates its folder.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/session.h"

namespace vireon::gui {

class TFNew_Project : public QDialog {
    Q_OBJECT
  public:
    TFNew_Project(Session& session, QWidget* parent = nullptr);
    void Set_Lang();
    void Btn_OKClick();

    QLineEdit* E_New_Proj = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Session& session_;
    QLabel* heading_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace vireon::gui
