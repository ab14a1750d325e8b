// The wireless half of the scan engine: configuration mode, the radio module
// query, the module's set-up, listening, key registration and the end.
#include <chrono>

#include "mbus/scan_engine.h"

namespace vireon {
namespace {

constexpr std::uint32_t kRemoteExtra = 10000;
constexpr int kDisableAttempts = 3;
// "OK\r", "ERROR\r" and the like: a Telit reply is a short line.
constexpr std::size_t kTelitReplyMax = 32;

}  // namespace

bool TMBusScanDecode::Start_Scan_Wireless(const WirelessScanSettings& settings,
                                          WirelessMeterCallback callback) {
    if (FInScan) return false;
    wireless_settings_ = settings;
    wireless_callback_ = std::move(callback);
    Add_TimeOut = settings.Remote ? kRemoteExtra : 0;
    Wireless_Receive_Message = false;
    module_known_ = false;
    MBusType_ = MBusType::mtWireless;
    link_.open_wireless(settings.IP_Address, settings.Port_Wireless);
    {
        std::lock_guard lock(answer_mutex_);
        Answer_Arrived = false;
    }
    {
        std::lock_guard lock(wireless_meters_.mutex());
        key_request_ = false;
        failed_keys_.clear();
    }
    key_failing_ = false;
    wireless_step_ = WirelessState::EnableConfiguration;
    wireless_failed_at_ = WirelessState::EnableConfiguration;
    FStopScan = false;
    FAbortScan = false;
    FInScan = true;
    return true;
}

bool TMBusScanDecode::Insert_Wireless_Key(std::size_t position, const AesKey& key) {
    std::lock_guard lock(wireless_meters_.mutex());
    auto& meters = wireless_meters_.meters();
    if (!FInScan || !Wireless_Receive_Message || key_request_ || position >= meters.size())
        return false;
    TSlave_wMBus& meter = meters[position];
    if (RadioModule_ == RadioModule::rmRadioCrafts && meter.RadioCrafts_Ind_Tab_Decript < 0) {
        if (Index_RadioCrafts_Position_Used > kRadiocraftsLastKeyPosition) return false;
        meter.RadioCrafts_Ind_Tab_Decript = Index_RadioCrafts_Position_Used++;
    }
    Wireless_Key = key;
    Wireless_Key_Index = position;
    meter.Enable_Key = true;
    meter.Key = key;
    // The module leaves listening for command mode until the key is registered.
    Wireless_Receive_Message = false;
    key_request_ = true;
    return true;
}

void TMBusScanDecode::process_wireless(std::span<const std::uint8_t> datagram) {
    std::optional<DatagramOutcome> outcome;
    {
        std::lock_guard lock(wireless_meters_.mutex());
        outcome = process_datagram(datagram, RadioModule_, wireless_meters_.meters(),
                                   std::chrono::system_clock::now(), DecodeOptions{});
    }
    if (!outcome || !wireless_callback_) return;
    try {
        wireless_callback_(outcome->position);
    } catch (...) {
        // A failing display of a meter must not end the reception.
    }
}

bool TMBusScanDecode::is_module_telegram(std::span<const std::uint8_t> datagram) const {
    return module_known_ && split_datagram(datagram, RadioModule_).has_value();
}

bool TMBusScanDecode::is_module_reply(std::span<const std::uint8_t> datagram) const {
    if (!module_known_ || datagram.empty()) return true;
    if (RadioModule_ == RadioModule::rmTelit)
        return datagram.back() == '\r' && datagram.size() <= kTelitReplyMax;
    return datagram.back() == kRadiocraftsPrompt;
}

void TMBusScanDecode::wireless_fail() {
    wireless_failed_at_ = wireless_step_.load();
    FResult = 2;
    wireless_step_ = WirelessState::Closing;
}

std::vector<std::uint32_t> TMBusScanDecode::Failed_Key_Registrations() {
    std::lock_guard lock(wireless_meters_.mutex());
    return failed_keys_;
}

void TMBusScanDecode::resume_listening() {
    for (auto& e : exchanges_) std::fill(e.request.begin(), e.request.end(), 0);
    exchanges_.clear();
    key_failing_ = false;
    Wireless_Receive_Message = true;
    wireless_step_ = WirelessState::Listening;
}

// A key registration the module did not answer as it should: the key is
// dropped (the meter's telegrams stay encrypted), the module is sent the
// registration's last command, which returns it from command mode to
// listening, and the scan listens on. The gateway and the module answered
// the set-up, so this is no reason to end the scan as "not found".
void TMBusScanDecode::key_registration_failed() {
    if (!key_failing_) {
        {
            std::lock_guard lock(wireless_meters_.mutex());
            auto& meters = wireless_meters_.meters();
            if (Wireless_Key_Index < meters.size()) {
                TSlave_wMBus& meter = meters[Wireless_Key_Index];
                meter.Enable_Key = false;
                meter.Key.fill(0);
                failed_keys_.push_back(meter.ala.address);
            }
        }
        if (Index_Key_Send + 1 < exchanges_.size()) {
            key_failing_ = true;
            Index_Key_Send = exchanges_.size() - 1;
            Exchange& leave = exchanges_.back();
            // Whatever it answers, or its wait passing, ends the registration.
            if (leave.expect != Exchange::Expect::NoAnswer)
                leave.expect = Exchange::Expect::AnyOrWait;
            wireless_step_ = WirelessState::KeySend;
            return;
        }
    }
    resume_listening();
}

void TMBusScanDecode::wireless_exchange_step(bool key_registration) {
    const WirelessState send_state =
        key_registration ? WirelessState::KeySend : WirelessState::SetupSend;
    const WirelessState wait_state =
        key_registration ? WirelessState::KeyWait : WirelessState::SetupWait;
    if (wireless_step_ == send_state) {
        if (Index_Key_Send >= exchanges_.size()) {
            for (auto& e : exchanges_) std::fill(e.request.begin(), e.request.end(), 0);
            exchanges_.clear();
            if (!key_registration && RadioModule_ == RadioModule::rmRadioCrafts)
                Index_RadioCrafts_Position_Used = 1;
            resume_listening();
            return;
        }
        const Exchange& e = exchanges_[Index_Key_Send];
        TimeOut_Calc = e.wait + Add_TimeOut;
        send(e.request);
        if (e.expect == Exchange::Expect::NoAnswer) {
            ++Index_Key_Send;
            return;
        }
        wireless_step_ = wait_state;
        return;
    }
    const Exchange& e = exchanges_[Index_Key_Send];
    Bytes answer;
    const bool arrived = take_answer(answer);
    if (arrived && answer_fits(e, answer)) {
        ++Index_Key_Send;
        wireless_step_ = send_state;
    } else if (arrived && (is_module_telegram(answer) || !is_module_reply(answer))) {
        // A meter's telegram or a stray datagram, not the module's answer:
        // keep waiting for that until the time-out.
    } else if (arrived) {
        key_registration ? key_registration_failed() : wireless_fail();
    } else if (timed_out()) {
        if (e.expect == Exchange::Expect::AnyOrWait) {
            ++Index_Key_Send;
            wireless_step_ = send_state;
        } else {
            key_registration ? key_registration_failed() : wireless_fail();
        }
    }
}

void TMBusScanDecode::wireless_step() {
    if ((FStopScan || FAbortScan) && wireless_step_ < WirelessState::Closing) {
        Wireless_Receive_Message = false;
        wireless_step_ = WirelessState::Closing;
    }
    Bytes answer;
    switch (wireless_step_.load()) {
        case WirelessState::EnableConfiguration:
            Wireless_Receive_Message = false;
            FResult = 1;
            TimeOut_Calc = analyzer_timeout(Add_TimeOut);
            send_text(kEnableConfiguration);
            wireless_step_ = WirelessState::WaitEnable;
            return;
        case WirelessState::WaitEnable:
            if (take_answer(answer)) {
                if (is_text(answer, kConfigurationEnabled))
                    wireless_step_ = WirelessState::QueryModule;
                else
                    wireless_fail();
            } else if (timed_out()) {
                wireless_fail();
            }
            return;
        case WirelessState::QueryModule:
            TimeOut_Calc = analyzer_timeout(Add_TimeOut);
            send_text(kTypeRadioModule);
            wireless_step_ = WirelessState::WaitModule;
            return;
        case WirelessState::WaitModule:
            if (take_answer(answer)) {
                if (is_text(answer, kTelitAnswer)) {
                    RadioModule_ = RadioModule::rmTelit;
                    exchanges_ = telit_setup(wireless_settings_.wMBusMode,
                                             wireless_settings_.wMBusRadioChannel);
                } else if (is_text(answer, kRadiocraftsAnswer)) {
                    RadioModule_ = RadioModule::rmRadioCrafts;
                    exchanges_ = radiocrafts_setup(wireless_settings_.wMBusMode);
                } else {
                    wireless_fail();
                    return;
                }
                module_known_ = true;
                Index_Key_Send = 0;
                wireless_step_ = WirelessState::SetupSend;
            } else if (timed_out()) {
                wireless_fail();
            }
            return;
        case WirelessState::SetupSend:
        case WirelessState::SetupWait:
            wireless_exchange_step(false);
            return;
        case WirelessState::Listening: {
            std::lock_guard lock(wireless_meters_.mutex());
            if (!key_request_) return;
            key_request_ = false;
            auto& meters = wireless_meters_.meters();
            if (Wireless_Key_Index >= meters.size()) {
                Wireless_Receive_Message = true;
                return;
            }
            const TSlave_wMBus& meter = meters[Wireless_Key_Index];
            exchanges_ = RadioModule_ == RadioModule::rmTelit
                             ? telit_key_registration(meter.ala, Wireless_Key)
                             : radiocrafts_key_registration(
                                   static_cast<std::uint8_t>(meter.RadioCrafts_Ind_Tab_Decript),
                                   meter.ala, Wireless_Key);
            Wireless_Key.fill(0);
            Index_Key_Send = 0;
            wireless_step_ = WirelessState::KeySend;
            return;
        }
        case WirelessState::KeySend:
        case WirelessState::KeyWait:
            wireless_exchange_step(true);
            return;
        case WirelessState::Closing:
            for (auto& e : exchanges_) std::fill(e.request.begin(), e.request.end(), 0);
            exchanges_.clear();
            Count_Disable_Analyzer = 0;
            FAbortScan = false;
            wireless_step_ = WirelessState::DisableConfiguration;
            return;
        case WirelessState::DisableConfiguration:
            if (wireless_settings_.Select_Hardware == ScanHardware::shSerial ||
                Count_Disable_Analyzer >= kDisableAttempts) {
                wireless_step_ = WirelessState::Closed;
                return;
            }
            ++Count_Disable_Analyzer;
            TimeOut_Calc = analyzer_timeout(Add_TimeOut);
            send_text(kDisableConfiguration);
            wireless_step_ = WirelessState::WaitDisable;
            return;
        case WirelessState::WaitDisable:
            if (take_answer(answer) && !is_module_telegram(answer)) {
                wireless_step_ = is_text(answer, kConfigurationDisabled)
                                     ? WirelessState::Closed
                                     : WirelessState::DisableConfiguration;
            } else if (timed_out()) {
                wireless_step_ = WirelessState::DisableConfiguration;
            }
            return;
        case WirelessState::Closed:
            link_.close();
            FInScan = false;
            return;
    }
}

}  // namespace vireon
