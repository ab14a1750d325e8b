#pragma once
// "Update Device": the device's address, the echo test, what to write, and
// the start of the updater program.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <functional>

#include "core/session.h"
#include "update/icmp_echo.h"
#include "update/update_params.h"

namespace vireon::gui {

class TFVireoneFirmWare;

class TFBootTCP : public QDialog {
    Q_OBJECT
  public:
    // One echo request to the address, waiting at most 400 ms.
    using EchoFunction = std::function<EchoResult(const std::string& address)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    TFBootTCP(Session& session, QWidget* parent = nullptr);
    void Set_Lang();

    void E_IP1KeyPress(QChar& Key);
    void E_IP2KeyPress(QChar& Key);
    void E_IP3KeyPress(QChar& Key);
    void PingReply(const EchoResult& reply);
    void Btn_PingClick();
    void Btn_NextClick();
    void Btn_UpdateClick();

    // The four fields joined by ".".
    std::string typed_address() const;
    UpdateChoice choice() const;
    bool Esegui_Ping = false;

    // The echo and the clock of the echo test; the real ICMP echo and the
    // steady clock unless replaced.
    void set_echo(EchoFunction echo) { echo_ = std::move(echo); }
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // How long Execute waits for the updater (150 s unless replaced).
    void set_updater_wait(std::chrono::milliseconds wait) { updater_wait_ = wait; }

    // The variant's firmware image when "Firmware" would send it but it is
    // not in the MASTER folder; empty otherwise.
    std::filesystem::path missing_firmware() const;

    QWidget* P_Heading = nullptr;
    QWidget* P_Page1 = nullptr;
    QWidget* P_Page2 = nullptr;
    QWidget* P_Bottom = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_IP_Address = nullptr;
    QLineEdit* E_IP1 = nullptr;
    QLineEdit* E_IP2 = nullptr;
    QLineEdit* E_IP3 = nullptr;
    QLineEdit* E_IP4 = nullptr;
    QLabel* L_Ping = nullptr;
    QPushButton* Btn_Ping = nullptr;
    QLabel* LPing = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Next = nullptr;
    QLabel* L_Options = nullptr;
    QCheckBox* CB_Firmware = nullptr;
    QLabel* L_Firmware_Missing = nullptr;  // beside "Firmware" while its image is missing
    QCheckBox* CB_Read_Firm = nullptr;
    QCheckBox* CB_Conf = nullptr;
    QCheckBox* CB_Read_Conf = nullptr;
    QPushButton* Btn_Update = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class ReplyState { None, Replied, NotReplied };

    void FormCreate();
    void FormShow();
    void set_result(int text, const QColor& colour);
    void show_page(int page);
    void show_missing_firmware();

    Session& session_;
    ReplyState reply_ = ReplyState::None;
    // Whether "Ping" has searched since the window was shown: "Next" must
    // not report a device as missing that nobody looked for.
    bool searched_ = false;
    EchoFunction echo_;
    Clock clock_;
    std::chrono::milliseconds updater_wait_ = std::chrono::seconds(150);
};

// What "Update Device" opens once the configuration's images are written:
// the update window, or the reason why this product has nothing to send.
void open_update_window(TFVireoneFirmWare& main);

}  // namespace vireon::gui
