#pragma once
// The gateway's boot-loader protocol: how the updater program talks to the
// device over UDP. This header is the one place the protocol is written down; the
// updater (tools/ethernet-update), the device model (boot_device.h) and the
// simulated gateway (tools/gateway-sim) all speak it through the functions
// below.
//
// Transport
//   One frame per UDP datagram. The updater sends requests from any local
//   port to the device's boot port (Boot_Port, 2008); when the device does
//   not answer there it tries the secondary boot port (Boot_Port_Sec, 2007),
//   which serves the same protocol. The request that sends a running
//   application into its boot loader goes to the application port
//   (Application_Port, 10000). Replies go back to the address and port the
//   request came from; the updater accepts replies only from the address
//   and port it sent to, only with the sequence number and command of the
//   request it waits for, and only with a correct CRC. Everything else is
//   ignored. A request that gets no valid reply within the attempt's time is
//   sent again unchanged (same sequence number); every request is safe to
//   repeat, and the device answers a repeated request (same peer, sequence
//   number and bytes) with its stored reply instead of executing it twice.
//   The updater starts its sequence numbers at a random value on every run
//   and counts up by one per new request, and before it sends a new request
//   it discards every datagram already waiting, so that neither a stale
//   reply nor one forged in advance can answer it.
//
// Whole images
//   UDP carries no proof of origin, so the updater does not trust a run of
//   "Ok" write replies: after writing an image (and reading it back, when
//   asked) it always asks the device for the Checksum of the written range
//   and fails the operation unless that equals the CRC-32 of the image.
//
// Frame (all integers little-endian)
//   offset  size  field
//   0       2     magic "VU" (0x56 0x55)
//   2       1     protocol version, 1
//   3       1     command; a reply carries the command with bit 7 set
//   4       2     sequence number, chosen by the updater; replies repeat it
//   6       1     status: 0 in requests; in replies see BootStatus
//   7       1     reserved, 0
//   8       2     payload length n (at most kMaxPayload)
//   10      n     payload
//   10+n    4     CRC-32 (IEEE 802.3, as in zlib) of bytes 0 .. 9+n
//
// Commands: request payload -> payload of a reply with status Ok
//   0x01 Hello          -                    -> u8 mode (0 application, 1 boot
//                                               loader), u8 0, u16 largest data
//                                               block, u32 memory size
//   0x02 EnterBoot      -                    -> -   (to the application port;
//                                               the device then starts its
//                                               boot loader)
//   0x03 RunApplication -                    -> -   (the device answers, then
//                                               leaves the boot loader)
//   0x04 Unlock         u32 address, u16 word -> -  (the device compares the
//                                               word with the protection word
//                                               it holds at that address;
//                                               Write, Erase, WriteChecksum and
//                                               WriteInternalData need an
//                                               unlocked boot loader)
//   0x10 Read           u32 address, u16 length (1..kMaxData) -> the bytes
//   0x11 Write          u32 address, u8 memory type, u8 bank type (1 firmware,
//                       2 configuration), data (1..kMaxData bytes) -> -
//   0x12 Erase          u32 address, u32 length, u8 memory type -> -
//                                               (the bytes become 0xFF)
//   0x13 WriteChecksum  u32 record address, u8 flash command, u32 start,
//                       u32 length, u32 CRC-32 of those bytes -> -
//                       The device computes the CRC-32 of its memory over
//                       the range; when it matches it stores the record
//                       (u32 start, u32 length, u32 CRC-32) at the record
//                       address, else it answers ChecksumMismatch with its
//                       own CRC-32 as payload.
//   0x14 WriteInternalData u32 address, u8 flash command, data (1..64 bytes) -> -
//   0x15 Checksum       u32 start, u32 length (at least 1) -> u32 CRC-32 of
//                       the device memory over that range (no unlock needed)
//   Memory type 0 is the device's flash, the only one it has. The flash
//   command is 0x0B for the standard boot loader and 0x02 for the new one.
//   Each session of the boot loader starts locked; RunApplication ends it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/crc32.h"

namespace vireon::boot {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kCrcSize = 4;
constexpr std::size_t kMaxData = 1024;  // data bytes of one Read or Write
constexpr std::size_t kMaxInternalData = 64;
constexpr std::size_t kMaxPayload = kMaxData + 16;
constexpr std::uint8_t kReplyBit = 0x80;

enum class Command : std::uint8_t {
    Hello = 0x01,
    EnterBoot = 0x02,
    RunApplication = 0x03,
    Unlock = 0x04,
    Read = 0x10,
    Write = 0x11,
    Erase = 0x12,
    WriteChecksum = 0x13,
    WriteInternalData = 0x14,
    Checksum = 0x15,
};

enum class BootStatus : std::uint8_t {
    Ok = 0,
    BadRequest = 1,       // unknown command or malformed payload
    OutOfRange = 2,       // address range outside the device memory
    Locked = 3,           // the boot loader was not unlocked
    WrongProtection = 4,  // Unlock with a word the device does not hold
    ChecksumMismatch = 5,
    Unsupported = 6,  // memory type or flash command the device lacks
    WrongMode = 7,    // e.g. EnterBoot while the boot loader runs
};

enum class Mode : std::uint8_t { Application = 0, BootLoader = 1 };

struct Frame {
    std::uint8_t command = 0;  // with kReplyBit in replies
    std::uint16_t sequence = 0;
    BootStatus status = BootStatus::Ok;
    Bytes payload;

    bool is_reply() const { return (command & kReplyBit) != 0; }
    Command base_command() const { return static_cast<Command>(command & ~kReplyBit); }
};

using vireon::crc32;

Bytes encode(const Frame& f);
// The frame of a datagram, or nullopt when it is not one of ours (wrong
// magic, version, length or CRC).
std::optional<Frame> decode(std::span<const std::uint8_t> datagram);

Frame request(Command c, std::uint16_t sequence, Bytes payload = {});
Frame reply_to(const Frame& request, BootStatus status, Bytes payload = {});

// Little-endian payload building and reading.
void put_u8(Bytes& b, std::uint8_t v);
void put_u16(Bytes& b, std::uint16_t v);
void put_u32(Bytes& b, std::uint32_t v);

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Each read fails (and keeps failing) when the payload is too short.
    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    std::span<const std::uint8_t> rest();
    std::size_t left() const { return bytes_.size() - pos_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

std::string status_text(BootStatus s);

}  // namespace vireon::boot
