#pragma once
// The configurator's home window: header, configuration labels and the
// numbered step rows of the product.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "core/session.h"
#include "core/variants.h"

class QFrame;

namespace vireon::gui {

class TFNew_Project;
class TFOpenConf;
class TFAbout;

class TFVireoneFirmWare : public QWidget {
    Q_OBJECT
public:
    TFVireoneFirmWare(Session& session, QWidget* parent = nullptr);
    ~TFVireoneFirmWare() override;

    Session& session() { return session_; }
    void Set_Lang();
    // Reloads the texts and calls Set_Lang of every window on the language
    // list, in its fixed order.
    void Change_Language();
    // Windows join the language list under their class name.
    void register_language_window(const std::string& name, std::function<void()> set_lang);

    // The step or header button with this control name (e.g. "Btn_Prm_Gen").
    QPushButton* button(const std::string& control) const;
    // What a button opens or runs. Buttons without an action do nothing
    // (after the open-configuration rule for the configuration steps).
    void set_action(const std::string& control, std::function<void()> action);

    void Btn_Click(QPushButton* sender);
    void Create_New_Project();
    void Open_Project();
    void Update_Device();

    TFNew_Project* new_project_window() const { return new_project_; }
    TFOpenConf* open_conf_window() const { return open_conf_; }
    TFAbout* about_window() const { return about_; }

    // The update check timer (the options decide whether it runs).
    QTimer Timer_Update;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void apply_variant_layout();
    void show_configuration_labels();
    void L_CorvaneClick();
    void run_action(QPushButton* b);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Session& session_;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* LL_Update = nullptr;
    QLabel* L_Begin = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
    QPushButton* Btn_Info = nullptr;
    QPushButton* Btn_Opz = nullptr;
    QPushButton* Btn_Close = nullptr;
    QPushButton* Btn_ScanDecode = nullptr;
    std::vector<QLabel*> step_labels_;
    std::map<StepButton, QPushButton*> step_buttons_;
    std::map<QPushButton*, std::function<void()>> actions_;
    QFrame* Shape1 = nullptr;
    QLabel* L_Corvane = nullptr;
    QLabel* I_Halvern = nullptr;
    std::vector<std::pair<std::string, std::function<void()>>> language_windows_;
    TFNew_Project* new_project_ = nullptr;
    TFOpenConf* open_conf_ = nullptr;
    TFAbout* about_ = nullptr;
};

// Qt shows "&" as a shortcut mark; captions keep a single "&" visible.
QString button_caption(const std::string& text);

}  // namespace vireon::gui
