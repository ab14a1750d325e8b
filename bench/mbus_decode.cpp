// Decoding a typical wired M-Bus telegram: a heat meter's long frame of
// about 100 bytes with 10 data records (BCD and binary values, a date, a
// storage/tariff record, an extension VIF, a combinable VIFE) and
// manufacturer-specific data after DIF 0x0F.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mbus/mbus_frame.h"

namespace {

std::vector<std::uint8_t> typical_frame() {
    const std::vector<std::uint8_t> records = {
        0x0C, 0x78, 0x78, 0x56, 0x34, 0x12,                          // fabrication number
        0x0E, 0x06, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00,              // energy, 12-digit BCD
        0x0C, 0x93, 0x3C, 0x45, 0x23, 0x01, 0x00,                    // volume, backward flow
        0x07, 0x3B, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // volume flow, 64 bit
        0x0A, 0x5A, 0x45, 0x06,                                      // flow temperature
        0x0A, 0x5E, 0x12, 0x03,                                      // return temperature
        0x0B, 0x61, 0x33, 0x03, 0x00,                                // temperature difference
        0x06, 0x6D, 0x05, 0x04, 0xE3, 0x7F, 0x1C, 0x00,              // date and time, type I
        0xCE, 0x10, 0x06, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00,        // stored energy, tariff 1
        0x84, 0x40, 0xFD, 0x17, 0x00, 0x00, 0x00, 0x00,              // error flags, unit 1
        0x0F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,                    // manufacturer data
    };
    std::vector<std::uint8_t> body = {0x08, 0x01, 0x72, 0x78, 0x56, 0x34, 0x12, 0x2D,
                                      0x2C, 0x01, 0x04, 0x55, 0x00, 0x00, 0x00};
    body.insert(body.end(), records.begin(), records.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : body) sum = static_cast<std::uint8_t>(sum + b);
    const auto length = static_cast<std::uint8_t>(body.size());
    std::vector<std::uint8_t> frame = {0x68, length, length, 0x68};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(sum);
    frame.push_back(0x16);
    return frame;
}

void BM_DecodeTypicalTelegram(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = typical_frame();
    const vireon::DecodeOptions options;
    std::size_t records = 0;
    for (auto _ : state) {
        auto decoded = vireon::decode_frame(frame, options);
        records = decoded->slave.List_Var.size();
        benchmark::DoNotOptimize(decoded);
    }
    if (records != 10 || !vireon::accept_telegram(frame))
        state.SkipWithError("the sample telegram does not decode into 10 records");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(frame.size()) + "-byte telegram, 10 records");
}
BENCHMARK(BM_DecodeTypicalTelegram);

}  // namespace
