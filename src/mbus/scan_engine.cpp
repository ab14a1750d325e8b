#include "mbus/scan_engine.h"

#include <algorithm>

#include "mbus/mbus_frame.h"

namespace vireon {
namespace {

constexpr std::uint32_t kRemoteExtra = 10000;
constexpr std::uint32_t kPrimaryPause = 500;
constexpr std::uint32_t kSecondaryPause = 800;
constexpr int kDisableAttempts = 3;
constexpr int kDigits = 8;

ScanState digit_state(int digit) {
    return ScanState(int(ScanState::Digit1) + 2 * digit);
}

bool is_ack(std::span<const std::uint8_t> answer) {
    return answer.size() == 1 && answer[0] == kAck;
}

// The identification number of a frame with the fixed data header; nullopt
// for the short frames without it.
std::optional<std::uint32_t> identification(std::span<const std::uint8_t> telegram) {
    if (telegram.size() < kFrameHeaderSize + 2 || header_size(telegram[6]) != 12)
        return std::nullopt;
    return std::uint32_t(telegram[7]) | std::uint32_t(telegram[8]) << 8 |
           std::uint32_t(telegram[9]) << 16 | std::uint32_t(telegram[10]) << 24;
}

}  // namespace

bool TMBusScanDecode::Start_Scan(const WiredScanSettings& settings, ScanProgress progress) {
    if (FInScan) return false;
    settings_ = settings;
    progress_ = std::move(progress);
    Add_TimeOut = settings.Remote ? kRemoteExtra : 0;
    MBusType_ = MBusType::mtWired;
    link_.open(settings.IP_Address);
    {
        std::lock_guard lock(answer_mutex_);
        Answer_Arrived = false;
    }
    Step_Scan = ScanState::EnableAnalyzer;
    FStopScan = false;
    FAbortScan = false;
    FInScan = true;
    return true;
}

void TMBusScanDecode::Answer_Received(std::span<const std::uint8_t> datagram) {
    if (MBusType_ == MBusType::mtWireless && Wireless_Receive_Message) {
        process_wireless(datagram);
        return;
    }
    if (datagram.size() > Ans_Array.size()) return;
    std::lock_guard lock(answer_mutex_);
    if (MBusType_ == MBusType::mtWireless && module_known_ && Answer_Arrived) {
        // The module's reply, once it is waiting, is not replaced by a meter
        // heard just then nor by any other stray datagram; only a reply
        // replaces a stray that came first.
        const std::span<const std::uint8_t> stored(Ans_Array.data(), Ans_Len);
        const bool stored_reply = !is_module_telegram(stored) && is_module_reply(stored);
        const bool new_reply = !is_module_telegram(datagram) && is_module_reply(datagram);
        if (stored_reply || !new_reply) return;
    }
    std::copy(datagram.begin(), datagram.end(), Ans_Array.begin());
    Ans_Len = datagram.size();
    Answer_Arrived = true;
}

bool TMBusScanDecode::take_answer(Bytes& answer) {
    std::lock_guard lock(answer_mutex_);
    if (!Answer_Arrived) return false;
    answer.assign(Ans_Array.begin(), Ans_Array.begin() + std::ptrdiff_t(Ans_Len));
    Answer_Arrived = false;
    return true;
}

void TMBusScanDecode::send(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(answer_mutex_);
        Answer_Arrived = false;
    }
    Start_Send = clock_.tick();
    link_.send(bytes);
}

bool TMBusScanDecode::timed_out() {
    // Counted modulo 2^32, so a wrap of the tick counter does not end a wait
    // early; a tick that went backwards reads as a very long wait.
    return clock_.tick() - Start_Send > TimeOut_Calc;
}

void TMBusScanDecode::short_timeout() {
    TimeOut_Calc = ack_timeout(settings_.Baudrate, Add_TimeOut);
}

void TMBusScanDecode::long_timeout() {
    TimeOut_Calc = telegram_timeout(settings_.Baudrate, Add_TimeOut);
}

void TMBusScanDecode::report(ReportKind kind, std::uint32_t value, bool found, TScanType scan) {
    if (!progress_) return;
    try {
        progress_(ScanReport{kind, value, found, scan, clock_.tick()});
    } catch (...) {
        // A failing display of progress must not end the scan.
    }
}

std::uint8_t TMBusScanDecode::request_c_field() const {
    if (settings_.Fix_C_Field) return settings_.Fix_C_Field_Value == FixedC::C5x ? 0x5B : 0x7B;
    return Num_Frame_Read % 2 == 0 ? 0x7B : 0x5B;
}

std::uint8_t TMBusScanDecode::reset_c_field() const {
    return settings_.Fix_C_Field && settings_.Fix_C_Field_Value == FixedC::C5x ? 0x53 : 0x73;
}

bool TMBusScanDecode::take_telegram(std::span<const std::uint8_t> telegram) {
    auto decoded = decode_frame(telegram);
    if (!decoded) return true;  // cannot happen for an accepted telegram
    if (Num_Frame_Read == 0 || slaves_.empty()) {
        TSlave_MBus& slave = decoded->slave;
        slave.Answer_Address = slave.Primary_Addresss;
        // The primary scan lists a meter under the address it was asked at:
        // that is the address the network will poll, whatever its answer says.
        if (settings_.ScanType == TScanType::saPrimaryAddress && ID_Dev_Primary >= 0)
            slave.Primary_Addresss = std::uint16_t(ID_Dev_Primary);
        slaves_.push_back(std::move(slave));
    } else {
        auto& list = slaves_.back().List_Var;
        list.insert(list.end(), std::make_move_iterator(decoded->slave.List_Var.begin()),
                    std::make_move_iterator(decoded->slave.List_Var.end()));
    }
    // A frame without the fixed data header names no meter: the secondary
    // scan knows it by the mask that selected it.
    if (const auto id = identification(telegram)) {
        last_identification_ = *id;
    } else {
        std::uint32_t mask = 0;
        for (const int d : Index_Digits) mask = mask << 4 | std::uint32_t(d < 0 ? 0xF : d);
        last_identification_ = mask;
    }
    const bool done = decoded->records.last || Num_Frame_Read + 1 >= settings_.Cut_After;
    ++Num_Frame_Read;
    return done;
}

void TMBusScanDecode::Run_Step() {
    if (!FInScan) return;
    if (MBusType_ == MBusType::mtWireless) {
        wireless_step();
        return;
    }
    const int code = int(Step_Scan);
    if (FAbortScan && code < int(ScanState::Closing)) {
        end_ = ScanEnd::Aborted;
        go(ScanState::Closing);
    }
    const ScanState state = Step_Scan;
    const int now = int(state);
    if (now >= int(ScanState::Closing) && now <= int(ScanState::Closed)) {
        closing_step(state);
    } else if (now >= int(ScanState::Digit1) && now <= int(ScanState::WaitDigit8)) {
        const int digit = (now - int(ScanState::Digit1)) / 2;
        if ((now - int(ScanState::Digit1)) % 2 == 0)
            digit_step(digit);
        else
            digit_wait_step(digit);
    } else if (now >= int(ScanState::SecondaryStart) && now < int(ScanState::Closing)) {
        secondary_step(state);
    } else {
        primary_step(state);
    }
}

// Analyzer set-up and the primary scan over addresses 0..250.
void TMBusScanDecode::primary_step(ScanState state) {
    const bool secondary = settings_.ScanType == TScanType::saSecondaryAddress;
    const auto address = std::uint8_t(ID_Dev_Primary);
    const auto after_reset = settings_.SND_NKE ? ScanState::SendSndNke : ScanState::SendReqUd2;
    Bytes answer;
    switch (state) {
        case ScanState::EnableAnalyzer:
            Enable_Send_In_Last_Step = false;
            FResult = 1;
            end_ = ScanEnd::None;
            failed_meters_.clear();
            collisions_in_a_row_ = 0;
            if (settings_.Select_Hardware == ScanHardware::shSerial) {
                go(secondary ? ScanState::SecondaryStart : ScanState::PrimaryStart);
                return;
            }
            TimeOut_Calc = analyzer_timeout(Add_TimeOut);
            send_text(kEnableAnalyzer);
            go(ScanState::WaitEnable);
            return;
        case ScanState::WaitEnable:
            // Here an answer that arrived in time wins over the timeout.
            if (take_answer(answer)) {
                if (is_text(answer, kAnalyzerEnabled)) {
                    ID_Dev_Primary = -1;
                    go(ScanState::SetLine);
                } else {
                    FResult = 2;
                    go(ScanState::Closing);
                }
            } else if (timed_out()) {
                FResult = 2;
                go(ScanState::Closing);
            }
            return;
        case ScanState::SetLine:
            TimeOut_Calc = analyzer_timeout(Add_TimeOut);
            send(set_line_command(settings_.Baudrate, settings_.Parity));
            go(ScanState::WaitSetLine);
            return;
        case ScanState::WaitSetLine:
            if (timed_out()) {
                FResult = 2;
                go(ScanState::Closing);
            } else if (take_answer(answer)) {
                if (is_text(answer, kLineSet)) {
                    go(secondary ? ScanState::SecondaryStart : ScanState::PrimaryStart);
                } else {
                    FResult = 2;
                    go(ScanState::Closing);
                }
            }
            return;
        case ScanState::PrimaryStart:
            short_timeout();
            ID_Dev_Primary =
                std::clamp(settings_.First_Address, kFirstPrimaryAddress, kLastPrimaryAddress) - 1;
            report(ReportKind::Start, 0, false, TScanType::saPrimaryAddress);
            clock_.pause(kPrimaryPause);
            send(snd_nke_frame(kBroadcastAddress));
            go(ScanState::WaitBroadcast);
            return;
        case ScanState::WaitBroadcast:
            if (timed_out() || take_answer(answer)) go(ScanState::NextAddress);
            return;
        case ScanState::NextAddress:
            short_timeout();
            Num_Frame_Read = 0;
            ++ID_Dev_Primary;
            if (ID_Dev_Primary > std::min(settings_.Last_Address, kLastPrimaryAddress) ||
                FStopScan) {
                end_ = FStopScan ? ScanEnd::Stopped : ScanEnd::Complete;
                Enable_Send_In_Last_Step = true;
                Type_To_Send_In_Last_Step = TScanType::saPrimaryAddress;
                go(ScanState::Closing);
            } else {
                go(settings_.App_Reset ? ScanState::SendAppReset : after_reset);
            }
            return;
        case ScanState::SendAppReset:
            clock_.pause(kPrimaryPause);
            send(application_reset_frame(reset_c_field(), address));
            go(ScanState::WaitAppReset);
            return;
        case ScanState::WaitAppReset:
            if (timed_out() || (take_answer(answer) && is_ack(answer))) go(after_reset);
            return;
        case ScanState::SendSndNke:
            clock_.pause(kPrimaryPause);
            send(snd_nke_frame(address));
            go(ScanState::WaitSndNke);
            return;
        case ScanState::WaitSndNke:
            if (timed_out() || (take_answer(answer) && is_ack(answer))) go(ScanState::SendReqUd2);
            return;
        case ScanState::SendReqUd2:
            long_timeout();
            clock_.pause(kPrimaryPause);
            send(req_ud2_frame(request_c_field(), address));
            go(ScanState::WaitTelegram);
            return;
        case ScanState::WaitTelegram: {
            ID_Dev_Found = false;
            // A meter that has already given telegrams stays found when a
            // later one fails: it is in the slave list.
            const bool read_before = Num_Frame_Read > 0;
            if (timed_out()) {
                if (read_before) failed_meters_.push_back(address);
                report(ReportKind::Address, address, read_before, TScanType::saPrimaryAddress);
                go(ScanState::NextAddress);
            } else if (take_answer(answer)) {
                if (!accept_long_frame(answer)) {
                    if (read_before) failed_meters_.push_back(address);
                    report(ReportKind::Address, address, read_before, TScanType::saPrimaryAddress);
                    go(ScanState::NextAddress);
                } else if (take_telegram(answer)) {
                    ID_Dev_Found = true;
                    report(ReportKind::Address, address, true, TScanType::saPrimaryAddress);
                    go(ScanState::NextAddress);
                } else {
                    go(ScanState::SendReqUd2);
                }
            }
            return;
        }
        default:
            go(ScanState::Closing);
            return;
    }
}

// The secondary scan up to the wildcard search.
void TMBusScanDecode::secondary_step(ScanState state) {
    const auto after_nke =
        settings_.App_Reset ? ScanState::SecSendAppReset : ScanState::SecBroadcast;
    Bytes answer;
    switch (state) {
        case ScanState::SecondaryStart:
            short_timeout();
            report(ReportKind::Start, 0, false, TScanType::saSecondaryAddress);
            go(settings_.SND_NKE ? ScanState::SecSendSndNke : after_nke);
            return;
        case ScanState::SecSendSndNke:
            clock_.pause(kSecondaryPause);
            send(snd_nke_frame(kSelectedAddress));
            go(ScanState::SecWaitSndNke);
            return;
        case ScanState::SecWaitSndNke:
            if (timed_out() || (take_answer(answer) && is_ack(answer))) go(after_nke);
            return;
        case ScanState::SecSendAppReset:
            clock_.pause(kSecondaryPause);
            send(application_reset_frame(reset_c_field(), kBroadcastAddress));
            go(ScanState::SecWaitAppReset);
            return;
        case ScanState::SecWaitAppReset:
            if (timed_out() || (take_answer(answer) && is_ack(answer))) go(ScanState::SecBroadcast);
            return;
        case ScanState::SecBroadcast:
            clock_.pause(kSecondaryPause);
            send(snd_nke_frame(kBroadcastAddress));
            go(ScanState::SecWaitBroadcast);
            return;
        case ScanState::SecWaitBroadcast:
            if (timed_out() || take_answer(answer)) go(ScanState::SecClearMask);
            return;
        case ScanState::SecClearMask:
            Index_Digits.fill(-1);
            go(ScanState::Digit1);
            return;
        case ScanState::SecSendReqUd2:
            long_timeout();
            clock_.pause(kSecondaryPause);
            send(req_ud2_frame(request_c_field(), kSelectedAddress));
            go(ScanState::SecWaitTelegram);
            return;
        case ScanState::SecWaitTelegram: {
            ID_Dev_Found = false;
            const ScanState resume = digit_state(Sec_Add_Next_Step);
            // A meter that has already given telegrams is in the slave list:
            // a later failure ends its reading instead of searching deeper,
            // which would select and list it a second time.
            const bool read_before = Num_Frame_Read > 0;
            auto meter_done = [&] {
                collisions_in_a_row_ = 0;
                short_timeout();
                report(ReportKind::Address, last_identification_, true,
                       TScanType::saSecondaryAddress);
                go(resume);
            };
            if (timed_out()) {
                if (read_before) {
                    failed_meters_.push_back(last_identification_);
                    meter_done();
                } else {
                    short_timeout();
                    go(resume);
                }
            } else if (take_answer(answer)) {
                if (!accept_long_frame(answer)) {
                    if (read_before) {
                        failed_meters_.push_back(last_identification_);
                        meter_done();
                    } else if (++collisions_in_a_row_ >= kMaxCollisionsInARow) {
                        end_ = ScanEnd::Collisions;
                        Enable_Send_In_Last_Step = true;
                        Type_To_Send_In_Last_Step = TScanType::saSecondaryAddress;
                        go(ScanState::Closing);
                    } else {
                        short_timeout();
                        go(digit_state(std::min(Sec_Add_Next_Step + 1, kDigits - 1)));
                    }
                } else if (take_telegram(answer)) {
                    ID_Dev_Found = true;
                    meter_done();
                } else {
                    go(ScanState::SecSendReqUd2);
                }
            }
            return;
        }
        default:
            go(ScanState::Closing);
            return;
    }
}

// Advances digit `digit` (0 = most significant) and selects with the mask.
void TMBusScanDecode::digit_step(int digit) {
    if (FStopScan) {
        end_ = ScanEnd::Stopped;
        go(ScanState::Closing);
        return;
    }
    ++Index_Digits[digit];
    for (int later = digit + 1; later < kDigits; ++later) Index_Digits[later] = -1;
    if (Index_Digits[digit] > 9) {
        if (digit == 0) {
            end_ = ScanEnd::Complete;
            Enable_Send_In_Last_Step = true;
            Type_To_Send_In_Last_Step = TScanType::saSecondaryAddress;
            go(ScanState::Closing);
        } else {
            go(digit_state(digit - 1));
        }
        return;
    }
    clock_.pause(kSecondaryPause);
    std::uint32_t mask = 0;
    for (const int d : Index_Digits) mask = mask << 4 | std::uint32_t(d < 0 ? 0xF : d);
    report(ReportKind::Select, mask, false, TScanType::saSecondaryAddress);
    send(select_frame(reset_c_field(), Index_Digits));
    go(ScanState(int(digit_state(digit)) + 1));
}

// One acknowledge: exactly one meter matches the mask; NO_SLAVE: none; any
// other answer: several meters answered at once, so the search goes deeper.
void TMBusScanDecode::digit_wait_step(int digit) {
    Bytes answer;
    if (take_answer(answer)) {
        if (is_ack(answer)) {
            Num_Frame_Read = 0;
            Sec_Add_Next_Step = digit;
            go(ScanState::SecSendReqUd2);
        } else if (is_text(answer, kNoSlave)) {
            collisions_in_a_row_ = 0;
            go(digit_state(digit));
        } else if (++collisions_in_a_row_ >= kMaxCollisionsInARow) {
            end_ = ScanEnd::Collisions;
            Enable_Send_In_Last_Step = true;
            Type_To_Send_In_Last_Step = TScanType::saSecondaryAddress;
            go(ScanState::Closing);
        } else {
            go(digit_state(std::min(digit + 1, kDigits - 1)));
        }
    } else if (timed_out()) {
        collisions_in_a_row_ = 0;
        go(digit_state(digit));
    }
}

void TMBusScanDecode::closing_step(ScanState state) {
    Bytes answer;
    switch (state) {
        case ScanState::Closing:
            Count_Disable_Analyzer = 0;
            FAbortScan = false;
            go(ScanState::DisableAnalyzer);
            return;
        case ScanState::DisableAnalyzer:
            if (settings_.Select_Hardware == ScanHardware::shSerial ||
                Count_Disable_Analyzer >= kDisableAttempts) {
                go(ScanState::Closed);
                return;
            }
            ++Count_Disable_Analyzer;
            TimeOut_Calc = analyzer_timeout(Add_TimeOut);
            send_text(kDisableAnalyzer);
            go(ScanState::WaitDisable);
            return;
        case ScanState::WaitDisable:
            if (timed_out()) {
                go(ScanState::DisableAnalyzer);
            } else if (take_answer(answer)) {
                go(is_text(answer, kAnalyzerDisabled) ? ScanState::Closed
                                                      : ScanState::DisableAnalyzer);
            }
            return;
        case ScanState::Closed:
            link_.close();
            if (FResult == 2) end_ = ScanEnd::NoAnalyzer;
            // The end report goes out before the running flag drops, so that
            // whoever waits for the end has it by then.
            if (Enable_Send_In_Last_Step) {
                Enable_Send_In_Last_Step = false;
                report(ReportKind::End, 0, false, Type_To_Send_In_Last_Step);
            }
            FInScan = false;
            return;
        default:
            return;
    }
}

}  // namespace vireon
