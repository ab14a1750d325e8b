#pragma once
// What the wireless scan says to the gateway's configuration mode and to its
// radio module: the gateway's commands and answers, and the module set-up and
// key-registration sequences of the Telit (AT commands) and Radiocrafts
// (single-byte commands) modules as lists of exchanges.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mbus/scan_frames.h"
#include "mbus/wmbus_crypto.h"
#include "mbus/wmbus_telegram.h"

namespace vireon {

inline constexpr std::uint16_t kWirelessPort = 10001;

inline constexpr std::string_view kEnableConfiguration = "Corvane_Enable_Configuration_Mode";
inline constexpr std::string_view kConfigurationEnabled = "\n\rConfiguration_Mode Enabled!\n\r";
inline constexpr std::string_view kTypeRadioModule = "Corvane_Type_Radio_Module";
inline constexpr std::string_view kTelitAnswer = "\n\rTELIT\n\r";
inline constexpr std::string_view kRadiocraftsAnswer = "\n\rRADIOCRAFTS\n\r";
inline constexpr std::string_view kDisableConfiguration = "Corvane_Disable_Configuration_Mode";
inline constexpr std::string_view kConfigurationDisabled = "\n\rConfiguration_Mode Disabled!\n\r";

// Waits on module commands, before the remote-scan extra.
inline constexpr std::uint32_t kModuleWait = 1000;
inline constexpr std::uint32_t kShortWait = 100;
inline constexpr std::uint32_t kSetupWait = 500;

// Radio modes as the window offers them.
enum class WirelessMode : std::uint8_t { S, T, N1, N2, C };

// The mode code of the settings (S 1, T 5, N1 15, N2 17, C 11).
int wmbus_mode_code(WirelessMode mode);
// The Radiocrafts module's mode value (S 0x03, T 0x01, C 0x0A, N1 0x11, N2 0x10).
std::uint8_t radiocrafts_mode_value(WirelessMode mode);

// One command and what must come back.
struct Exchange {
    enum class Expect : std::uint8_t {
        Exact,       // the answer equals `answer`
        Prefix,      // the answer begins with `answer`
        MemoryDump,  // 257 bytes whose last is the prompt
        AnyOrWait,   // any answer, or the wait passing, moves on
        NoAnswer,    // sent, and the next command follows at once
    };
    Bytes request;
    Expect expect = Expect::Exact;
    Bytes answer;
    std::uint32_t wait = kModuleWait;  // before the remote-scan extra
};

// Whether `answer` satisfies `exchange` (AnyOrWait: any answer does).
bool answer_fits(const Exchange& exchange, std::span<const std::uint8_t> answer);

std::vector<Exchange> telit_setup(WirelessMode mode, int channel);
std::vector<Exchange> telit_key_registration(const WirelessIdentity& meter, const AesKey& key);
// Set-up ends with "X": the module listens at once.
std::vector<Exchange> radiocrafts_setup(WirelessMode mode);
std::vector<Exchange> radiocrafts_key_registration(std::uint8_t position,
                                                   const WirelessIdentity& meter,
                                                   const AesKey& key);

// Radiocrafts key-table positions 1..63 are cleared at set-up; keys take
// positions from 1 up to this one.
inline constexpr int kRadiocraftsLastKeyPosition = 64;
inline constexpr std::uint8_t kRadiocraftsPrompt = 0x3E;

}  // namespace vireon
