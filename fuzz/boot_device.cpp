// libFuzzer target: the gateway's side of the boot-loader protocol fed a
// run of datagrams. Each datagram is a flags byte, a length byte and that
// many bytes; with flag 1 the bytes become the command, sequence, status and
// payload of a frame with a correct checksum, so the fuzzer reaches every
// command and not only the frame check. Every reply is a well-formed reply
// to the request it answers.
#include "update/boot_device.h"

#include <cstdlib>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireon::boot;
    DeviceOptions options;
    options.memory_size = 0x10000;
    options.start_mode = size > 0 && (data[0] & 0x80) ? Mode::Application : Mode::BootLoader;
    BootDevice device(options);
    std::size_t pos = 0;
    while (pos + 2 <= size) {
        const std::uint8_t flags = data[pos];
        const std::size_t length = std::min<std::size_t>(data[pos + 1] * 8u, size - pos - 2);
        const std::span<const std::uint8_t> chunk(data + pos + 2, length);
        pos += 2 + length;
        Bytes datagram(chunk.begin(), chunk.end());
        if ((flags & 1) && chunk.size() >= 4) {
            Frame f;
            f.command = chunk[0];
            f.sequence = static_cast<std::uint16_t>(chunk[1] | (chunk[2] << 8));
            f.status = static_cast<BootStatus>(chunk[3]);
            f.payload.assign(chunk.begin() + 4, chunk.end());
            if (f.payload.size() > kMaxPayload) f.payload.resize(kMaxPayload);
            datagram = encode(f);
        }
        const Port port = (flags & 2) ? Port::Application : Port::Boot;
        const Peer peer{0x7F000001u + ((flags >> 2) & 1u), 40000};
        const std::optional<Bytes> reply = device.handle(port, peer, datagram);
        if (reply) {
            const std::optional<Frame> request = decode(datagram);
            const std::optional<Frame> answer = decode(*reply);
            if (!request || !answer || !answer->is_reply() ||
                answer->sequence != request->sequence ||
                answer->base_command() != request->base_command()) {
                std::abort();
            }
        }
        if (device.memory().size() != options.memory_size) std::abort();
    }
    return 0;
}
