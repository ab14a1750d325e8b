// libFuzzer target: any bytes as a wireless frame (with no key, and with a
// key so that both decryption layouts are walked) and as a datagram of each
// radio module. AddressSanitizer reports any read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "mbus/wmbus_meters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    static const vireon::AesKey key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const vireon::AesKey* k : {static_cast<const vireon::AesKey*>(nullptr), &key}) {
        const auto t = vireon::process_frame(input, k);
        if (t.dropped && !t.encrypted) std::abort();
        if (t.encrypted && !t.records.empty()) std::abort();
        if (t.records.size() > size) std::abort();
    }
    for (const auto module : {vireon::RadioModule::rmTelit, vireon::RadioModule::rmRadioCrafts}) {
        std::vector<vireon::TSlave_wMBus> meters;
        (void)vireon::process_datagram(input, module, meters, {});
        if (!meters.empty()) {
            meters[0].Enable_Key = true;
            meters[0].Key = key;
            (void)vireon::process_datagram(input, module, meters, {});
            if (meters.size() != 1) std::abort();
        }
    }
    return 0;
}
