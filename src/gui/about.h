#pragma once
// The About window: product, software code, version and manual code.

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "core/session.h"

namespace vireon::gui {

class TFAbout : public QDialog {
    Q_OBJECT
  public:
    TFAbout(Session& session, QWidget* parent = nullptr);

    QLabel* Image2 = nullptr;
    QLabel* I_Halvern = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label12 = nullptr;
    QPushButton* LbButton1 = nullptr;

    // Opens the maker's product page; partner editions open nothing.
    // Returns whether a page was asked for.
    bool logo_click();
    // The captions in the language of the program.
    void Set_Lang();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Session& session_;
    QLabel* Label3 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
};

}  // namespace vireon::gui
