#pragma once
// "Scan & Decode": scans a wired or wireless M-Bus line through the gateway,
// shows the meters found and their decoded records, and saves the ticked
// ones into the configuration's M_Bus.xml.

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/session.h"
#include "gui/scan_driver.h"
#include "gui/ui_common.h"
#include "mbus/scan_progress.h"
#include "mbus/wmbus_crypto.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vireon::gui {

// "Insert Key (HEX)": the AES key of an encrypted wireless meter.
class TFInsertKeyWireless : public QDialog {
    Q_OBJECT
  public:
    TFInsertKeyWireless(Session& session, QWidget* parent = nullptr);
    void Set_Lang();
    // Checks the text; on success keeps the key and closes with OK.
    void Btn_OKClick();
    const AesKey& key() const { return key_; }

    QLineEdit* E_Key = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

  private:
    Session& session_;
    QLabel* label_ = nullptr;
    AesKey key_{};
};

// The answer to the question whether to add to the existing file.
enum class AddAnswer { Yes, No, Cancel };

class TFScanDecode : public QDialog {
    Q_OBJECT
  public:
    // `driver` empty: the worker thread and UDP link of the program.
    TFScanDecode(Session& session, QWidget* parent = nullptr,
                 std::unique_ptr<ScanDriver> driver = nullptr);
    ~TFScanDecode() override;

    // Handed over by the main window before it shows the window.
    int XML_Code_Dev = 15;
    std::filesystem::path FileName_MBus;
    bool Form_Type = true;  // true: wired and wireless scans

    void Set_Lang();
    void FormShow();
    void Btn_StartClick();
    void Btn_StopClick();
    void Btn_AbortClick();
    void Btn_NewClick();
    void Btn_SaveClick();
    // The poll timer's turn (every second while a scan runs).
    void Timer_PollTimer();
    // A click and a double click on a row of the wireless grid.
    void select_meter_row(int row);
    void ASG_MetersDblClick(int row, QPoint at);

    bool wireless() const;
    int style() const { return style_; }
    ScanDriver& driver() { return *driver_; }

    // Replaced by tests: the question 1237 and the run of the key dialog
    // (true: OK).
    std::function<AddAnswer(const ShownMessage&)> ask_add_to_file;
    // The question whether to skip scanned meters whose primary address the
    // network already uses (Yes: skip them, No: add them all, Cancel).
    std::function<AddAnswer(const ShownMessage&)> ask_skip_collisions;
    std::function<bool(TFInsertKeyWireless&)> run_key_dialog;

    QRadioButton* RB_Wired = nullptr;
    QRadioButton* RB_Wireless = nullptr;
    QRadioButton* RB_Primary = nullptr;
    QRadioButton* RB_Secondary = nullptr;
    QRadioButton* RB_Ethernet = nullptr;
    QRadioButton* RB_Serial = nullptr;
    std::array<QLineEdit*, 4> E_IP{};
    QComboBox* CB_Com_Port = nullptr;
    QPushButton* Btn_Refresh_Com = nullptr;
    QComboBox* CB_Baudrate = nullptr;
    QComboBox* CB_Parity = nullptr;
    QComboBox* CB_Mode = nullptr;
    QComboBox* CB_Channel = nullptr;
    QLineEdit* E_Port = nullptr;
    QCheckBox* CB_App_Reset = nullptr;
    QCheckBox* CB_SND_NKE = nullptr;
    QLineEdit* E_Cut_After = nullptr;
    QCheckBox* CB_Fix_C = nullptr;
    QComboBox* CB_Fix_C_Value = nullptr;
    QCheckBox* CB_BCD = nullptr;
    QCheckBox* CB_Remote = nullptr;
    QPushButton* Btn_Start = nullptr;
    QPushButton* Btn_Stop = nullptr;
    QPushButton* Btn_Abort = nullptr;
    QPushButton* Btn_New = nullptr;
    QPushButton* Btn_Save = nullptr;
    QWidget* P_Settings = nullptr;
    QWidget* P_Wired_Running = nullptr;
    QWidget* P_Wired_Done = nullptr;
    QWidget* P_Wireless = nullptr;
    QListWidget* LB_Devices = nullptr;
    QProgressBar* PB_Progress = nullptr;
    QLabel* L_Progress_Text = nullptr;
    QLabel* L_Outcome = nullptr;  // how the last wired scan ended
    QLabel* L_Status = nullptr;   // the radio module's set-up and key registration
    QLabel* L_Num_Slaves = nullptr;
    QTreeWidget* TV_Result = nullptr;
    QTableWidget* ASG_Meters = nullptr;
    QTreeWidget* TV_Detail = nullptr;
    QTimer* Timer_Poll = nullptr;
    TFInsertKeyWireless* FInsertKey = nullptr;

  public slots:
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void Show_Style(int style);
    void update_method_panels();
    void add_progress_line(const ScanReport& report);
    void show_progress();
    void show_outcome();
    void show_wireless_status();
    AddAnswer ask(const std::function<AddAnswer(const ShownMessage&)>& hook,
                  const ShownMessage& question);
    void build_result_tree();
    void refresh_meter_row(std::size_t position);
    void show_meter_detail(std::size_t position);
    void detail_item_changed(QTreeWidgetItem* item);
    void clear_wireless();
    void read_ip_keys();
    // The gateway address of the last scan, kept in the settings.
    void show_remembered_ip();
    void remember_ip();
    std::string ip_address() const;
    bool message(int text, MessageKind kind);

    Session& session_;
    std::unique_ptr<ScanDriver> driver_;
    int style_ = 1;
    bool scan_is_wireless_ = false;  // the kind of the last scan started
    TScanType scan_type_ = TScanType::saPrimaryAddress;
    std::optional<std::size_t> detail_meter_;
    bool filling_detail_ = false;
    QLabel* heading_ = nullptr;
    QLabel* L_Progress = nullptr;
    QLabel* L_List = nullptr;
    QLabel* L_Num_Slaves_Caption = nullptr;
    QWidget* P_Wired_Params = nullptr;
    QWidget* P_Wireless_Params = nullptr;
    QWidget* P_Wired_Options = nullptr;
    QWidget* P_Fix_C = nullptr;
    QWidget* P_Scan_By = nullptr;
    QWidget* P_Com_Port = nullptr;
    std::vector<std::pair<QWidget*, int>> captions_;  // control, text index
    std::vector<std::pair<QWidget*, int>> tooltips_;  // control, text index
    ScanProgressMeter progress_;
    std::uint32_t last_report_tick_ = 0;
    WiredScanSettings wired_settings_;
    // Primary addresses where a scan of this window found a meter: a later
    // scan that misses one of them hints at too short time-outs.
    std::vector<std::uint32_t> earlier_found_;
    std::vector<std::uint32_t> found_before_this_scan_;
    std::optional<std::size_t> key_waiting_;  // the meter whose key was just taken
};

// The labels of the result trees.
QString wired_meter_label(const TSlave_MBus& meter);
QString record_label(const TVariable_MBus& record);
QStringList record_detail_lines(const TVariable_MBus& record);

}  // namespace vireon::gui
