// libFuzzer target: any bytes as a wireless frame (with no key, and with the
// keys of the seed telegrams so that decryption and MAC verification are
// walked) and as a datagram of each radio module. AddressSanitizer reports
// any read outside the input; a refused telegram must never be decoded nor
// change its meter's records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "mbus/wmbus_meters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    static const vireon::AesKey keys[] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},       // mode 7 seeds
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x11},    // mode 5 seeds
    };
    std::vector<const vireon::AesKey*> choices{nullptr};
    for (const auto& k : keys) choices.push_back(&k);
    for (const vireon::AesKey* k : choices) {
        const auto t = vireon::process_frame(input, k);
        if (t.dropped && !t.encrypted) std::abort();
        if (t.encrypted && !t.records.empty()) std::abort();
        if (t.records.size() > size) std::abort();
        if (t.authentication_failed && (!t.dropped || t.decrypted || k == nullptr)) std::abort();
    }
    for (const auto module : {vireon::RadioModule::rmTelit, vireon::RadioModule::rmRadioCrafts}) {
        for (const auto& k : keys) {
            std::vector<vireon::TSlave_wMBus> meters;
            (void)vireon::process_datagram(input, module, meters, {});
            if (meters.empty()) break;
            meters[0].Enable_Key = true;
            meters[0].Key = k;
            const auto before = meters[0].List_Var.size();
            const auto outcome = vireon::process_datagram(input, module, meters, {});
            if (meters.size() != 1 || !outcome) std::abort();
            if (outcome->dropped && meters[0].List_Var.size() != before) std::abort();
            if (outcome->authentication_failed != (meters[0].Authentication_Failures == 1))
                std::abort();
        }
    }
    return 0;
}
