// libFuzzer target: any bytes as a record area (wired and wireless) and as a
// whole long frame. AddressSanitizer reports any read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "mbus/mbus_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    for (const bool wireless : {false, true}) {
        std::vector<vireon::TVariable_MBus> list;
        vireon::DecodeOptions options;
        options.wireless = wireless;
        const vireon::RecordsResult result = vireon::decode_records(input, list, options);
        if (result.offset > size || list.size() > size) std::abort();
        for (const auto& r : list)
            if (static_cast<std::size_t>(r.nbyte) > size || r.totdati.size() != 2u * r.nbyte)
                std::abort();
    }
    const auto frame = vireon::decode_frame(input);
    if (frame.has_value() != (size >= vireon::kFrameHeaderSize)) std::abort();
    return 0;
}
