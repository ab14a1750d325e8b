#pragma once
// The gateway's analyzer mode with a simulated M-Bus line behind it: the
// analyzer-mode commands, and meters that answer the master's frames as
// meters do (SND_NKE, application reset, REQ_UD2 with the frame count bit,
// secondary selects with wildcards). Plain C++, so tests can drive it in
// virtual time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireon::sim {

using Bytes = std::vector<std::uint8_t>;

struct SimTelegram {
    Bytes records;              // the data records after the fixed header
    bool more = false;          // ends with the mark that more records follow
    bool bad_checksum = false;  // goes out with a wrong checksum
    // An application error answer instead: CI 0x70 and this code, no header.
    std::optional<std::uint8_t> application_error;
};

struct SimMeter {
    std::optional<std::uint8_t> primary;  // none: reachable only by secondary address
    std::uint32_t identification = 0;     // BCD digits, e.g. 0x12345678
    std::uint16_t manufacturer = 0;
    std::uint8_t version = 0;
    std::uint8_t medium = 0;
    std::uint8_t status = 0;
    int delay_ms = 0;  // before each of its answers
    std::vector<SimTelegram> telegrams;
    int line = 0;  // where it starts in its file
};

struct ParsedLine {
    std::vector<SimMeter> meters;
    std::string error;  // "line N: ..." when the text is not a valid line
};

// The meter file format is described in the README of gateway-sim.
ParsedLine parse_mbus_line(std::string_view text);

// The whole long frame (RSP_UD) that `meter` sends as its telegram `index`,
// with access number `access`.
Bytes meter_telegram(const SimMeter& meter, std::size_t index, std::uint8_t access);

struct Reply {
    Bytes bytes;
    int delay_ms = 0;
};

class Analyzer {
  public:
    explicit Analyzer(std::vector<SimMeter> meters);

    // The reply to one datagram on the application port; nothing for a
    // datagram nobody answers. `handled` tells whether the datagram was the
    // analyzer's at all (a command, or an M-Bus frame while enabled).
    std::optional<Reply> handle(std::span<const std::uint8_t> datagram, bool& handled);

    bool enabled() const { return enabled_; }
    std::uint32_t baud_rate() const { return baud_rate_; }
    std::uint8_t parity() const { return parity_; }
    // Frames with a valid checksum that reached the line.
    int frames_on_line() const { return frames_on_line_; }

  private:
    struct MeterState {
        std::size_t next = 0;  // telegram for the next new request
        int last_sent = -1;    // telegram sent last, for a repeated request
        int last_fcb = -1;     // frame count bit of the last request; -1 none
        bool selected = false;
        std::uint8_t access = 0;  // access number of its next telegram
    };

    std::optional<Reply> on_frame(std::span<const std::uint8_t> frame);
    std::vector<std::size_t> addressed(std::uint8_t address) const;
    std::optional<Reply> acknowledge(const std::vector<std::size_t>& meters);
    std::optional<Reply> request_user_data(const std::vector<std::size_t>& meters,
                                           std::uint8_t c_field);
    void reset(std::size_t meter);

    std::vector<SimMeter> meters_;
    std::vector<MeterState> state_;
    bool enabled_ = false;
    std::uint32_t baud_rate_ = 2400;
    std::uint8_t parity_ = 2;
    int frames_on_line_ = 0;
};

}  // namespace vireon::sim
