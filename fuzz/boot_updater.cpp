// libFuzzer target: the updater's side of the boot-loader protocol, one
// firmware write against a device whose every answer comes from the fuzzer.
// Each request takes one step of the input: a flags byte, a length byte and
// that many bytes. Flags 1: a checksummed reply to the request with the
// bytes as status and payload; 2: the bytes as a raw datagram; 4 in
// addition: the datagram comes from another port. The update may only
// report success after the device confirmed the CRC-32 of the image.
#include <cstdlib>
#include <deque>

#include "fuzz_support.h"
#include "update/updater.h"

namespace {

using namespace vireon::boot;

constexpr std::uint32_t kDevice = 0x7F000001;

class ScriptedDevice : public DatagramLink {
  public:
    ScriptedDevice(const std::uint8_t* data, std::size_t size, std::uint32_t image_crc)
        : data_(data), size_(size), image_crc_(image_crc) {}

    bool send(const Endpoint& to, std::span<const std::uint8_t> bytes, std::string&) override {
        if (pos_ + 2 > size_) return true;
        const std::uint8_t flags = data_[pos_];
        const std::size_t length = std::min<std::size_t>(data_[pos_ + 1], size_ - pos_ - 2);
        const std::span<const std::uint8_t> chunk(data_ + pos_ + 2, length);
        pos_ += 2 + length;
        const Endpoint from{to.address,
                            static_cast<std::uint16_t>(to.port ^ ((flags & 4) ? 1 : 0))};
        if ((flags & 1) && !chunk.empty()) {
            const std::optional<Frame> req = decode(bytes);
            if (!req) std::abort();  // the updater sends only well-formed frames
            inbox_.push_back({from, encode(reply_to(*req, static_cast<BootStatus>(chunk[0]),
                                                    Bytes(chunk.begin() + 1, chunk.end())))});
        }
        if (flags & 2) inbox_.push_back({from, Bytes(chunk.begin(), chunk.end())});
        return true;
    }

    std::optional<Datagram> receive(std::chrono::milliseconds) override {
        if (inbox_.empty()) return std::nullopt;
        Datagram d = std::move(inbox_.front());
        inbox_.pop_front();
        const std::optional<Frame> f = decode(d.bytes);
        if (f && f->is_reply() && f->base_command() == Command::Checksum &&
            f->status == BootStatus::Ok && f->payload.size() >= 4) {
            Reader r(f->payload);
            if (r.u32() == image_crc_) crc_confirmed = true;
        }
        return d;
    }

    bool crc_confirmed = false;

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint32_t image_crc_;
    std::deque<Datagram> inbox_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireon;
    UpdatePlan plan;
    plan.title = "fuzz";
    plan.device = kDevice;
    plan.application_port = 10000;
    plan.boot_port = 2008;
    plan.boot_port_sec = 2007;
    plan.address_protection = 0x07FF0;
    plan.protections = {0x113};
    PlannedOperation op;
    op.number = 1;
    op.device = kDevice;
    op.port = 2008;
    op.port_sec = 2007;
    op.erase = true;
    op.file = "image.bin";
    for (int i = 0; i < 40; ++i) op.image.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    op.start = 0x8000;
    op.bank_type = 1;
    op.read_back = true;
    op.write_css = true;
    op.css_address = 0x7000;
    op.css_command = 0x0B;
    op.go_to_app_after = true;
    plan.operations.push_back(op);

    ScriptedDevice link(data, size, crc32(op.image));
    UpdateObserver observer;
    UpdaterTiming timing;
    timing.attempt_timeout = std::chrono::milliseconds(1);
    timing.attempts = 2;
    timing.hello_attempts = 1;
    timing.boot_start_attempts = 2;
    timing.chunk = 16;
    timing.first_sequence = 100;
    const UpdateResult result = run_update(plan, link, observer, nullptr, timing);
    if (result.ok && !link.crc_confirmed) std::abort();
    if (!result.ok && result.message.empty()) std::abort();
    return 0;
}
