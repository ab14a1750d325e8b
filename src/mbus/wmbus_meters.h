#pragma once
// The list of wireless meters heard during a scan (`TSlave_wMBus`), and what
// one radio datagram does to it. The list is shared by the socket's receive
// thread and the window: callers hold `WirelessMeterList::mutex()` around
// every access to the meters.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "mbus/wmbus_telegram.h"

namespace vireon {

struct TSlave_wMBus {
    std::uint8_t Message_Type = 0;  // C field of the first telegram heard
    WirelessIdentity lla;           // LLA_Manufacturer, LLA_Manu_str, LLA_Address, ...
    WirelessIdentity ala;           // ALA_Manufacturer, ALA_Manu_str, ALA_Address, ...
    int RSSI = 0;                   // dBm of the last telegram
    std::chrono::system_clock::time_point DateTime{};
    bool Cripted = true;
    bool Enable = true;  // selected for export; a meter starts selected
    bool Enable_Key = false;
    AesKey Key{};  // held for decryption only; never printed or logged
    std::int32_t RadioCrafts_Ind_Tab_Decript = -1;
    std::vector<TVariable_MBus> List_Var;
    // Telegrams refused because their MAC did not verify under the key, and
    // whether the last telegram heard was one of them. Records stay those of
    // the last genuine telegram.
    std::uint32_t Authentication_Failures = 0;
    bool Authentication_Failed = false;
};

// What the window and the command line show for a meter.
enum class WirelessMeterStatus : std::uint8_t { Readable, Encrypted, AuthenticationFailed };
WirelessMeterStatus wireless_meter_status(const TSlave_wMBus& meter);

// Text index of "authentication failed".
inline constexpr int kTextAuthenticationFailed = 1405;

// What one datagram did.
struct DatagramOutcome {
    std::size_t position = 0;  // the meter's place in the list
    bool added = false;        // a new meter was appended
    bool dropped = false;      // the telegram was dropped; the records are unchanged
    bool authentication_failed = false;  // dropped because its MAC did not verify
};

// Applies one radio datagram to `meters`: nullopt when the datagram is no
// telegram of `module` (wrong length). New meters are appended; a meter with a
// key has its telegrams decrypted. The caller holds the list's lock.
std::optional<DatagramOutcome> process_datagram(std::span<const std::uint8_t> datagram,
                                                RadioModule module,
                                                std::vector<TSlave_wMBus>& meters,
                                                std::chrono::system_clock::time_point now,
                                                const DecodeOptions& options = {});

// The meters and their lock.
class WirelessMeterList {
  public:
    std::mutex& mutex() { return mutex_; }
    std::vector<TSlave_wMBus>& meters() { return meters_; }  // only under mutex()

  private:
    std::mutex mutex_;
    std::vector<TSlave_wMBus> meters_;
};

}  // namespace vireon
