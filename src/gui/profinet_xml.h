#pragma once
// "PROFINET XML File Name": composes the name of the GSDML file, then the
// step asks for the folder and writes the file.

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "core/session.h"

namespace vireon::gui {

class TFProfinetFileName : public QDialog {
    Q_OBJECT
  public:
    TFProfinetFileName(Session& session, QWidget* parent = nullptr);
    void Set_Lang();
    void Btn_OKClick();

    // The composed name after OK.
    std::string Name_File_XML;
    // The date of the window's creation, which the name carries.
    QDate created;

    QLabel* L_XML_Fix1 = nullptr;
    QLineEdit* E_XML_User = nullptr;
    QLabel* L_XML_Fix2 = nullptr;
    // The whole name exactly as the file will be called, while typing.
    QLabel* L_XML_Preview = nullptr;
    void show_preview();
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Session& session_;
    QLabel* heading_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* fixed1_caption_ = nullptr;
    QLabel* user_caption_ = nullptr;
    QLabel* fixed2_caption_ = nullptr;
};

// The main window's "PROFINET XML" step: the name window, the save dialog
// (only its folder is used), the overwrite question and the writer.
void write_profinet_xml(QWidget* parent, Session& session, TFProfinetFileName& name_window);

}  // namespace vireon::gui
