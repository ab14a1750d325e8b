#pragma once
// The scan engine: discovers the meters of a wired M-Bus line through the
// gateway's analyzer mode and reads their telegrams. It is a state machine
// that advances one step per call of `Run_Step`; the clock and the datagram
// link are injected, so the same code runs on a worker thread over UDP and
// in virtual time in a test.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "mbus/mbus_types.h"
#include "mbus/scan_frames.h"
#include "mbus/wmbus_meters.h"
#include "mbus/wmbus_setup.h"

namespace vireon {

// Millisecond tick counter and pause. The tick counter may wrap around.
class ScanClock {
  public:
    virtual ~ScanClock() = default;
    virtual std::uint32_t tick() = 0;
    virtual void pause(std::uint32_t milliseconds) = 0;
};

// The datagram link to the gateway. Answers travel the other way: whoever
// receives a datagram from the gateway hands it to `Answer_Received`.
class ScanLink {
  public:
    virtual ~ScanLink() = default;
    // Prepares the link for talking to `gateway` (dotted IPv4 address); false
    // when it cannot. The scan then runs without answers and fails as a
    // silent gateway does.
    virtual bool open(const std::string& gateway) = 0;
    // The same for the wireless scan, whose gateway service listens on
    // `port`; the local side is bound to the same port number.
    virtual bool open_wireless(const std::string& gateway, std::uint16_t port) {
        (void)port;
        return open(gateway);
    }
    virtual void send(std::span<const std::uint8_t> datagram) = 0;
    virtual void close() = 0;
};

enum class TScanType : std::uint8_t { saPrimaryAddress = 1, saSecondaryAddress = 2 };
enum class ScanHardware : std::uint8_t { shEthernet, shSerial };
enum class MBusType : std::uint8_t { mtWired, mtWireless };

// The states of the wired scan, by their codes.
enum class ScanState : int {
    EnableAnalyzer = 0,
    WaitEnable = 1,
    PrimaryStart = 2,
    WaitBroadcast = 3,
    NextAddress = 4,
    SendAppReset = 5,
    WaitAppReset = 6,
    SendSndNke = 7,
    WaitSndNke = 8,
    SendReqUd2 = 9,
    WaitTelegram = 10,
    SecondaryStart = 100,
    SecSendSndNke = 101,
    SecWaitSndNke = 102,
    SecSendAppReset = 103,
    SecWaitAppReset = 104,
    SecBroadcast = 105,
    SecWaitBroadcast = 106,
    SecClearMask = 107,
    Digit1 = 108,  // digit n: 108 + 2 (n - 1); its wait state is one above
    Digit8 = 122,
    WaitDigit8 = 123,
    SecSendReqUd2 = 124,
    SecWaitTelegram = 125,
    Closing = 200,
    DisableAnalyzer = 201,
    WaitDisable = 202,
    Closed = 203,
    SetLine = 300,
    WaitSetLine = 301,
};

inline constexpr int kFirstPrimaryAddress = 0;
inline constexpr int kLastPrimaryAddress = 250;

// One progress report: kind 1 scan start, 2 one address (or meter) done,
// 3 scan end, 4 a select of the secondary search was sent.
enum class ReportKind : std::uint8_t { Start = 1, Address = 2, End = 3, Select = 4 };
struct ScanReport {
    ReportKind kind = ReportKind::Start;
    // The primary address, or for the secondary scan the identification
    // number of the meter read (its BCD digits as hexadecimal digits); for a
    // select, its mask as eight hexadecimal digits, F for a wildcard.
    std::uint32_t value = 0;
    bool found = false;
    TScanType scan = TScanType::saPrimaryAddress;
    std::uint32_t tick = 0;  // the engine's clock when the report was made
};

// How a wired scan ended.
enum class ScanEnd : std::uint8_t {
    None,        // no scan has ended yet
    Complete,    // every address or the whole search was covered
    Stopped,     // the user stopped it
    Aborted,     // the user aborted it
    NoAnalyzer,  // the gateway did not enter analyzer mode
    Collisions,  // the secondary search met nothing but collisions and gave up
};

// A secondary search that gets this many collisions in a row, without a single
// meter or empty mask between them, is on a line that will never resolve (a
// noisy line, or a device that answers every select): it gives up instead of
// walking all 10^8 masks.
inline constexpr int kMaxCollisionsInARow = 200;
using ScanProgress = std::function<void(const ScanReport&)>;

struct WiredScanSettings {
    TScanType ScanType = TScanType::saPrimaryAddress;
    ScanHardware Select_Hardware = ScanHardware::shEthernet;
    std::string IP_Address;
    std::uint32_t Baudrate = 2400;
    LineParity Parity = LineParity::Even;
    bool App_Reset = false;
    bool SND_NKE = false;
    int Cut_After = 3;
    bool Fix_C_Field = false;
    FixedC Fix_C_Field_Value = FixedC::C5x;
    bool Remote = false;  // remote scan: every wait is 10 s longer
    // The primary addresses scanned, both included.
    int First_Address = kFirstPrimaryAddress;
    int Last_Address = kLastPrimaryAddress;
};

// The states of the wireless scan, by their codes.
enum class WirelessState : int {
    EnableConfiguration = 0,
    WaitEnable = 1,
    QueryModule = 2,
    WaitModule = 3,
    SetupSend = 100,  // the module's set-up, one exchange per pair of steps
    SetupWait = 101,
    Listening = 300,
    KeySend = 400,  // the module's key registration
    KeyWait = 401,
    Closing = 500,
    DisableConfiguration = 501,
    WaitDisable = 502,
    Closed = 503,
};

struct WirelessScanSettings {
    ScanHardware Select_Hardware = ScanHardware::shEthernet;
    std::string IP_Address;
    bool Remote = false;        // remote scan: every wait is 10 s longer
    int wMBusRadioChannel = 0;  // 0..8
    WirelessMode wMBusMode = WirelessMode::S;
    std::uint16_t Port_Wireless = kWirelessPort;
};

// Called with a meter's list position after each telegram, in the thread that
// received it; the window queues it to its own thread.
using WirelessMeterCallback = std::function<void(std::size_t position)>;

class TMBusScanDecode {
  public:
    TMBusScanDecode(ScanClock& clock, ScanLink& link) : clock_(clock), link_(link) {}

    // Refused (false) while a scan runs.
    bool Start_Scan(const WiredScanSettings& settings, ScanProgress progress);
    // Refused (false) while a scan runs. The meter list is kept: the window
    // clears it before a new wireless scan.
    bool Start_Scan_Wireless(const WirelessScanSettings& settings, WirelessMeterCallback callback);
    // Takes a key for the meter at `position` and registers it in the radio
    // module; only while listening, and for a Radiocrafts module only while a
    // key-table position is free. False when refused: nothing is stored.
    bool Insert_Wireless_Key(std::size_t position, const AesKey& key);
    WirelessMeterList& Wireless_Meters() { return wireless_meters_; }
    // Identification numbers of the meters whose key registration failed in
    // this scan, in order: each key was dropped, the module left command mode
    // as a registration ends, and listening went on.
    std::vector<std::uint32_t> Failed_Key_Registrations();
    bool Wireless_Listening() const { return Wireless_Receive_Message; }
    RadioModule Radio_Module() const { return RadioModule_; }
    WirelessState Wireless_Step() const { return wireless_step_; }
    // Where the last wireless scan that failed stopped (EnableConfiguration
    // when none failed): at the gateway, or at its radio module.
    WirelessState Wireless_Failed_Step() const { return wireless_failed_at_; }
    void Stop_Scan() { FStopScan = true; }
    void Abort_Scan() { FAbortScan = true; }
    // One step of the state machine; does nothing while no scan runs.
    void Run_Step();
    // Called by the receiving side for every datagram from the gateway; a
    // datagram longer than the answer buffer is dropped.
    void Answer_Received(std::span<const std::uint8_t> datagram);

    bool InScan() const { return FInScan; }
    // -1 before any scan, 1 the scan ran, 2 the gateway did not enter
    // analyzer mode.
    int Result() const { return FResult; }
    ScanState State() const { return Step_Scan; }
    // How the last wired scan ended; read it once no scan runs.
    ScanEnd End() const { return end_; }
    // Meters that gave one or more telegrams and then failed to give the
    // next (no answer in time, or a broken frame): their records are partial.
    // Primary addresses, or identification numbers for the secondary scan.
    const std::vector<std::uint32_t>& Failed_Meters() const { return failed_meters_; }
    // Clears the running flag without the closing sequence: for a window that
    // closes while a scan runs.
    void Force_Stop() { FInScan = false; }

    // The meters found, in the order found. Read it only while no scan runs.
    const std::vector<TSlave_MBus>& Slave_List() const { return slaves_; }
    void Clear_Slave_List() { slaves_.clear(); }

  private:
    void send(std::span<const std::uint8_t> bytes);
    void send_text(std::string_view text) { send(text_bytes(text)); }
    bool take_answer(Bytes& answer);
    bool timed_out();
    void report(ReportKind kind, std::uint32_t value, bool found, TScanType scan);
    void go(ScanState s) { Step_Scan = s; }
    std::uint8_t request_c_field() const;
    std::uint8_t reset_c_field() const;
    // Decodes an accepted telegram into the slave list; true when it was the
    // meter's last (or the cut is reached).
    bool take_telegram(std::span<const std::uint8_t> telegram);
    void short_timeout();
    void long_timeout();

    void primary_step(ScanState state);
    void secondary_step(ScanState state);
    void digit_step(int digit);
    void digit_wait_step(int digit);
    void closing_step(ScanState state);
    void wireless_step();
    void wireless_exchange_step(bool key_registration);
    void wireless_fail();
    void key_registration_failed();
    void resume_listening();
    void process_wireless(std::span<const std::uint8_t> datagram);
    // A radio telegram by the module's datagram rule, once the module is known.
    bool is_module_telegram(std::span<const std::uint8_t> datagram) const;
    // Shaped as the known module's reply to a command (Telit: a short line
    // ending in CR; Radiocrafts: ending in its prompt).
    bool is_module_reply(std::span<const std::uint8_t> datagram) const;

    ScanClock& clock_;
    ScanLink& link_;
    WiredScanSettings settings_;
    ScanProgress progress_;

    std::atomic<bool> FInScan{false};
    std::atomic<bool> FStopScan{false};
    std::atomic<bool> FAbortScan{false};
    std::atomic<int> FResult{-1};
    ScanState Step_Scan = ScanState::EnableAnalyzer;
    std::atomic<MBusType> MBusType_{MBusType::mtWired};
    std::uint32_t Add_TimeOut = 0;

    // Written by the receiving thread, read by the stepping thread.
    std::mutex answer_mutex_;
    std::array<std::uint8_t, kAnswerBufferSize> Ans_Array{};
    std::size_t Ans_Len = 0;
    bool Answer_Arrived = false;

    std::uint32_t Start_Send = 0;
    std::uint32_t TimeOut_Calc = 0;
    int ID_Dev_Primary = -1;
    bool ID_Dev_Found = false;
    int Num_Frame_Read = 0;
    std::array<int, 8> Index_Digits{};  // Index_A .. Index_H; -1 = wildcard
    int Sec_Add_Next_Step = 0;          // the digit (0..7) whose state resumes
    int Count_Disable_Analyzer = 0;
    bool Enable_Send_In_Last_Step = false;
    TScanType Type_To_Send_In_Last_Step = TScanType::saPrimaryAddress;
    std::uint32_t last_identification_ = 0;

    std::vector<TSlave_MBus> slaves_;
    ScanEnd end_ = ScanEnd::None;
    std::vector<std::uint32_t> failed_meters_;
    int collisions_in_a_row_ = 0;

    // Wireless scan.
    WirelessScanSettings wireless_settings_;
    WirelessMeterCallback wireless_callback_;
    std::atomic<WirelessState> wireless_step_{WirelessState::EnableConfiguration};
    std::atomic<WirelessState> wireless_failed_at_{WirelessState::EnableConfiguration};
    std::atomic<RadioModule> RadioModule_{RadioModule::rmTelit};
    std::atomic<bool> module_known_{false};
    std::atomic<bool> Wireless_Receive_Message{false};
    WirelessMeterList wireless_meters_;
    // Under the meter list's lock: the key waiting to be registered.
    bool key_request_ = false;
    AesKey Wireless_Key{};
    std::size_t Wireless_Key_Index = 0;
    std::vector<std::uint32_t> failed_keys_;
    bool key_failing_ = false;  // the failed registration is leaving command mode
    int Index_RadioCrafts_Position_Used = 1;
    std::vector<Exchange> exchanges_;  // the sequence being run
    std::size_t Index_Key_Send = 0;    // the exchange being run
};

}  // namespace vireon
