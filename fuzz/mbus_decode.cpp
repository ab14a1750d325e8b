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
        for (const auto& r : list) {
            if (static_cast<std::size_t>(r.nbyte) > size || r.totdati.size() != 2u * r.nbyte)
                std::abort();
            // At most ten DIFEs and ten VIFEs: a record with more ends the decoding.
            if (r.num_dife > vireon::kMaxDife || r.num_vife > vireon::kMaxVife) std::abort();
            // Only a text may be empty; numbers and dates always have a value text.
            if (r.Real_Wireless_Var && r.ValueStr.empty() && !(r.dimension == 13 && r.nbyte == 0))
                std::abort();
            // A value that is none never reads as a number.
            if (!r.value_valid && r.value != 0) std::abort();
        }
    }
    const auto frame = vireon::decode_frame(input);
    if (size >= vireon::kFrameHeaderSize && !frame) std::abort();
    if (size < vireon::kShortestLongFrame && frame) std::abort();
    if (frame && frame->application_error && !frame->slave.List_Var.empty()) std::abort();
    return 0;
}
