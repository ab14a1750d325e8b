#include "update/boot_device.h"

#include <algorithm>
#include <ranges>

namespace vireon::boot {
namespace {

bool known_flash_command(std::uint8_t c) {
    return c == 0x0B || c == 0x02;
}

}  // namespace

BootDevice::BootDevice(const DeviceOptions& options)
    : options_(options), memory_(options.memory_size, 0xFF), mode_(options.start_mode) {
    if (in_range(options.protection_address, 2)) {
        memory_[options.protection_address] = std::uint8_t(options.protection_word);
        memory_[options.protection_address + 1] = std::uint8_t(options.protection_word >> 8);
    }
}

bool BootDevice::in_range(std::uint64_t address, std::uint64_t length) const {
    return address + length <= memory_.size();
}

bool BootDevice::load(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (!in_range(address, bytes.size())) return false;
    std::ranges::copy(bytes, memory_.begin() + address);
    return true;
}

void BootDevice::store(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::ranges::copy(bytes, memory_.begin() + address);
    const auto bad = options_.corrupt_address;
    if (bad && *bad >= address && *bad - address < bytes.size()) memory_[*bad] ^= 0xFF;
}

std::optional<Bytes> BootDevice::handle(Port port, const Peer& peer,
                                        std::span<const std::uint8_t> datagram) {
    // A repeated request (its reply was lost) gets the same reply again and
    // is not executed twice; this also answers a repeated RunApplication
    // after the boot loader has ended.
    if (last_ && last_->peer == peer && std::ranges::equal(last_->request, datagram)) {
        return last_->reply;
    }
    const std::optional<Frame> req = decode(datagram);
    if (!req || req->is_reply()) return std::nullopt;
    const Mode running = port == Port::Boot ? Mode::BootLoader : Mode::Application;
    if (mode_ != running) return std::nullopt;  // that program is not running
    Bytes reply = encode(execute(port, *req));
    last_ = Answered{peer, Bytes(datagram.begin(), datagram.end()), reply};
    return reply;
}

Frame BootDevice::execute(Port port, const Frame& req) {
    if (req.base_command() == Command::Hello) {
        Bytes p;
        put_u8(p, static_cast<std::uint8_t>(mode_));
        put_u8(p, 0);
        put_u16(p, static_cast<std::uint16_t>(kMaxData));
        put_u32(p, static_cast<std::uint32_t>(memory_.size()));
        return req.payload.empty() ? reply_to(req, BootStatus::Ok, std::move(p))
                                   : reply_to(req, BootStatus::BadRequest);
    }
    if (port == Port::Application) {
        if (req.base_command() != Command::EnterBoot || !req.payload.empty()) {
            return reply_to(req, BootStatus::BadRequest);
        }
        mode_ = Mode::BootLoader;
        unlocked_ = false;
        return reply_to(req, BootStatus::Ok);
    }
    return boot_request(req);
}

Frame BootDevice::boot_request(const Frame& req) {
    Reader r(req.payload);
    auto fail = [&req](BootStatus s) { return reply_to(req, s); };
    switch (req.base_command()) {
        case Command::EnterBoot:
            return fail(BootStatus::WrongMode);
        case Command::RunApplication:
            if (!req.payload.empty()) return fail(BootStatus::BadRequest);
            mode_ = Mode::Application;
            unlocked_ = false;
            ++application_starts_;
            return reply_to(req, BootStatus::Ok);
        case Command::Unlock: {
            const auto address = r.u32();
            const auto word = r.u16();
            if (!word || r.left() != 0) return fail(BootStatus::BadRequest);
            if (!in_range(*address, 2)) return fail(BootStatus::OutOfRange);
            const auto held = std::uint16_t(memory_[*address] | memory_[*address + 1] << 8);
            if (held != *word) return fail(BootStatus::WrongProtection);
            unlocked_ = true;
            return reply_to(req, BootStatus::Ok);
        }
        case Command::Read: {
            const auto address = r.u32();
            const auto length = r.u16();
            if (!length || r.left() != 0 || *length == 0 || *length > kMaxData) {
                return fail(BootStatus::BadRequest);
            }
            if (!in_range(*address, *length)) return fail(BootStatus::OutOfRange);
            const auto from = memory_.begin() + *address;
            return reply_to(req, BootStatus::Ok, Bytes(from, from + *length));
        }
        case Command::Write: {
            const auto address = r.u32();
            const auto memory_type = r.u8();
            const auto bank_type = r.u8();
            const auto data = r.rest();
            if (!bank_type || data.empty() || data.size() > kMaxData ||
                (*bank_type != 1 && *bank_type != 2)) {
                return fail(BootStatus::BadRequest);
            }
            if (*memory_type != 0) return fail(BootStatus::Unsupported);
            if (!in_range(*address, data.size())) return fail(BootStatus::OutOfRange);
            if (!unlocked_) return fail(BootStatus::Locked);
            store(*address, data);
            return reply_to(req, BootStatus::Ok);
        }
        case Command::Erase: {
            const auto address = r.u32();
            const auto length = r.u32();
            const auto memory_type = r.u8();
            if (!memory_type || r.left() != 0 || *length == 0) return fail(BootStatus::BadRequest);
            if (*memory_type != 0) return fail(BootStatus::Unsupported);
            if (!in_range(*address, *length)) return fail(BootStatus::OutOfRange);
            if (!unlocked_) return fail(BootStatus::Locked);
            std::fill_n(memory_.begin() + *address, *length, std::uint8_t(0xFF));
            return reply_to(req, BootStatus::Ok);
        }
        case Command::WriteChecksum: {
            const auto record = r.u32();
            const auto command = r.u8();
            const auto start = r.u32();
            const auto length = r.u32();
            const auto crc = r.u32();
            if (!crc || r.left() != 0) return fail(BootStatus::BadRequest);
            if (!known_flash_command(*command)) return fail(BootStatus::Unsupported);
            if (!in_range(*record, 12) || !in_range(*start, *length)) {
                return fail(BootStatus::OutOfRange);
            }
            if (!unlocked_) return fail(BootStatus::Locked);
            const std::uint32_t held =
                crc32(std::span<const std::uint8_t>(memory_).subspan(*start, *length));
            if (held != *crc) {
                Bytes p;
                put_u32(p, held);
                return reply_to(req, BootStatus::ChecksumMismatch, std::move(p));
            }
            Bytes rec;
            put_u32(rec, *start);
            put_u32(rec, *length);
            put_u32(rec, *crc);
            store(*record, rec);
            return reply_to(req, BootStatus::Ok);
        }
        case Command::WriteInternalData: {
            const auto address = r.u32();
            const auto command = r.u8();
            const auto data = r.rest();
            if (!command || data.empty() || data.size() > kMaxInternalData) {
                return fail(BootStatus::BadRequest);
            }
            if (!known_flash_command(*command)) return fail(BootStatus::Unsupported);
            if (!in_range(*address, data.size())) return fail(BootStatus::OutOfRange);
            if (!unlocked_) return fail(BootStatus::Locked);
            store(*address, data);
            return reply_to(req, BootStatus::Ok);
        }
        case Command::Checksum: {
            const auto start = r.u32();
            const auto length = r.u32();
            if (!length || r.left() != 0 || *length == 0) return fail(BootStatus::BadRequest);
            if (!in_range(*start, *length)) return fail(BootStatus::OutOfRange);
            Bytes p;
            put_u32(p, crc32(std::span<const std::uint8_t>(memory_).subspan(*start, *length)));
            return reply_to(req, BootStatus::Ok, std::move(p));
        }
        case Command::Hello:
            break;  // answered above
    }
    return fail(BootStatus::BadRequest);
}

}  // namespace vireon::boot
