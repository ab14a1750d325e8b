#pragma once
// "Open Configuration": lists the configuration folders and picks one.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "core/session.h"

namespace vireon::gui {

class TFOpenConf : public QDialog {
    Q_OBJECT
  public:
    TFOpenConf(Session& session, QWidget* parent = nullptr);
    void Set_Lang();
    void Load_Existing_Configuration();

    std::string Name_Conf;
    std::vector<std::string> SL;
    QListWidget* ListBox1 = nullptr;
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
