#pragma once
// What the scan sends and expects on the gateway's analyzer port: the
// analyzer-mode commands and answers, the M-Bus link-layer frames of the
// master, and the waiting times derived from the line speed.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vireon {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kAnalyzerPort = 10000;
// Room for one answer datagram; an M-Bus telegram is at most 261 bytes.
inline constexpr std::size_t kAnswerBufferSize = 2051;

inline constexpr std::string_view kEnableAnalyzer = "Corvane_Enable_Analyzer_Mode";
inline constexpr std::string_view kAnalyzerEnabled = "\n\rAnalyzer_Mode Enabled!\n\r";
inline constexpr std::string_view kDisableAnalyzer = "Corvane_Disable_Analyzer_Mode";
inline constexpr std::string_view kAnalyzerDisabled = "\n\rAnalyzer_Mode Disabled!\n\r";
inline constexpr std::string_view kSetLinePrefix = "Corvane_S_M:";
inline constexpr std::string_view kLineSet = "\n\rDone!";
// The gateway's answer to a select that no meter acknowledged.
inline constexpr std::string_view kNoSlave = "NO_SLAVE\n\r";

inline constexpr std::uint8_t kAck = 0xE5;
inline constexpr std::uint8_t kSelectedAddress = 253;
inline constexpr std::uint8_t kBroadcastAddress = 255;

// Line parity as the scan settings hold it.
enum class LineParity : std::uint8_t { None = 0, Even = 1, Odd = 2 };

// Which C field the master uses for its requests.
enum class FixedC : std::uint8_t { C5x = 0, C7x = 1 };

Bytes text_bytes(std::string_view text);
bool is_text(std::span<const std::uint8_t> bytes, std::string_view text);

// "Corvane_S_M:" + baud rate (4 bytes, most significant first) + "," + the
// gateway's parity byte. The gateway numbers parity 0 none, 1 odd, 2 even.
Bytes set_line_command(std::uint32_t baud_rate, LineParity parity);

// Sum modulo 256 of the bytes from the C field to the byte before CS.
std::uint8_t frame_checksum(std::span<const std::uint8_t> bytes);

Bytes snd_nke_frame(std::uint8_t address);
Bytes req_ud2_frame(std::uint8_t c_field, std::uint8_t address);
Bytes application_reset_frame(std::uint8_t c_field, std::uint8_t address);
// `digits`: the eight digits of the identification mask, most significant
// first, each 0..9 or -1 for a wildcard.
Bytes select_frame(std::uint8_t c_field, const std::array<int, 8>& digits);

// Waiting times in milliseconds at `baud_rate` bit/s, each with `add` added.
std::uint32_t analyzer_timeout(std::uint32_t add);
std::uint32_t ack_timeout(std::uint32_t baud_rate, std::uint32_t add);
std::uint32_t telegram_timeout(std::uint32_t baud_rate, std::uint32_t add);

}  // namespace vireon
