// Decoding wired M-Bus telegrams: one typical heat meter's long frame, and a
// corpus of 80 typical telegrams (about 100 bytes and 10 records each) of
// heat, water, gas and electricity meters and converters: the public example
// telegrams plus telegrams built from the records such meters send, with
// varying values.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/mbus_frame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes hex_bytes(std::string_view text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    return out;
}

// A long frame around `records` with the given medium and manufacturer.
Bytes long_frame(const Bytes& records, std::uint8_t medium, std::uint16_t manufacturer,
                 std::uint32_t id) {
    Bytes body = {0x08,
                  static_cast<std::uint8_t>(id & 0xFF),
                  0x72,
                  static_cast<std::uint8_t>(id),
                  static_cast<std::uint8_t>(id >> 8),
                  static_cast<std::uint8_t>(id >> 16),
                  static_cast<std::uint8_t>(id >> 24),
                  static_cast<std::uint8_t>(manufacturer),
                  static_cast<std::uint8_t>(manufacturer >> 8),
                  0x01,
                  medium,
                  0x55,
                  0x00,
                  0x00,
                  0x00};
    body.insert(body.end(), records.begin(), records.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : body) sum = static_cast<std::uint8_t>(sum + b);
    const auto length = static_cast<std::uint8_t>(body.size());
    Bytes frame;
    frame.reserve(body.size() + 6);
    for (std::uint8_t b : {std::uint8_t{0x68}, length, length, std::uint8_t{0x68}})
        frame.push_back(b);
    for (std::uint8_t b : body) frame.push_back(b);
    frame.push_back(sum);
    frame.push_back(0x16);
    return frame;
}

Bytes typical_frame() {
    return long_frame(hex_bytes("0C 78 78 56 34 12"              // fabrication number
                                "0E 06 78 56 34 12 00 00"        // energy, 12-digit BCD
                                "0C 93 3C 45 23 01 00"           // volume, backward flow
                                "07 3B 12 34 00 00 00 00 00 00"  // volume flow, 64 bit
                                "0A 5A 45 06"                    // flow temperature
                                "0A 5E 12 03"                    // return temperature
                                "0B 61 33 03 00"                 // temperature difference
                                "06 6D 05 04 E3 7F 1C 00"        // date and time, type I
                                "CE 10 06 11 22 33 44 55 00"     // stored energy, tariff 1
                                "84 40 FD 17 00 00 00 00"        // error flags, unit 1
                                "0F 01 02 03 04 05 06"),         // manufacturer data
                      0x04, 0x2C2D, 0x12345678);
}

// Records that meters send, the data bytes given as 'x' to be filled with
// varying digits or bytes.
constexpr std::string_view kRecordShapes[] = {
    "0C 78 xx xx xx xx",                 // fabrication number, BCD
    "04 06 xx xx xx 00",                 // energy kWh
    "0C 06 xx xx xx 00",                 // energy kWh, BCD
    "0C 0E xx xx xx 00",                 // energy MJ, BCD
    "04 13 xx xx xx 00",                 // volume l
    "0C 14 xx xx xx 00",                 // volume 10 l, BCD
    "04 2B xx xx 00 00",                 // power W
    "0C 2C xx xx 00 00",                 // power, BCD
    "04 3B xx xx 00 00",                 // volume flow l/h
    "02 5A xx 02",                       // flow temperature 0.1 degC
    "02 5E xx 01",                       // return temperature 0.1 degC
    "02 61 xx 00",                       // temperature difference 0.01 K
    "04 6D xx 0D 7F 1C",                 // date and time, type F
    "42 6C xx 1C",                       // due date, type G, storage 1
    "44 13 xx xx 00 00",                 // volume at due date, storage 1
    "84 10 06 xx xx 00 00",              // energy, tariff 1
    "84 40 13 xx xx 00 00",              // volume, unit 1
    "04 22 xx xx 00 00",                 // on time hours
    "02 FD 17 xx 00",                    // error flags
    "04 FD 48 xx 09 00 00",              // voltage 0.1 V
    "04 FD 59 xx 01 00 00",              // current mA
    "0C FB 0D xx xx 00 00",              // energy MCal, BCD
    "04 93 3C xx xx 00 00",              // volume, backward flow
    "04 83 FF 01 xx xx 00 00",           // energy, manufacturer-specific VIFE
    "0D FD 0C 06 xx xx 32 44 56 52",     // model version text
    "02 FC 03 48 52 25 74 xx 11",        // relative humidity, plain-text unit
    "01 FD 1B xx",                       // digital input
    "05 2B xx xx C0 3F",                 // power, real
    "0B 3B xx xx 00",                    // volume flow, BCD
    "03 FD 74 xx 0E 00",                 // remaining battery days
    "8C 10 06 xx xx xx 00",              // energy kWh, tariff 1, BCD
    "CC 01 06 xx xx xx 00",              // energy kWh, storage 3, BCD
    "8E 40 06 xx xx xx xx 00 00",        // energy kWh, unit 1, 12-digit BCD
    "0E 16 xx xx xx 00 00 00",           // volume m3, 12-digit BCD
    "06 FB 00 xx xx xx 00 00 00",        // energy MWh
    "07 FD 0E xx xx 00 00 00 00 00 00",  // firmware version, 64 bit
};

// 80 telegrams: the public examples and 78 built from the shapes above.
std::vector<Bytes> corpus() {
    std::vector<Bytes> frames = {
        // The variable data structure example of the M-Bus documentation.
        hex_bytes("68 1F 1F 68 08 02 72 78 56 34 12 24 40 01 07 55 00 00 00 03 13 15 31 00 DA 02 "
                  "3B 13 01 8B 60 04 37 18 02 18 16"),
        // A gas meter (Actaris) read on a real line.
        hex_bytes("68 56 56 68 08 40 72 43 60 52 00 77 04 14 03 CA 10 00 00 0C 78 76 03 01 10 0D "
                  "7C 08 44 49 20 2E 74 73 75 63 0A 30 30 30 30 30 30 30 30 30 30 04 6D 38 15 AA "
                  "19 02 7C 09 65 6D 69 74 20 2E 74 61 62 22 0C 04 13 C1 0E 00 00 04 93 7F 4E 01 "
                  "00 00 44 13 5D 08 00 00 0F 01 00 1F DE 16"),
    };
    std::mt19937 rng(2026);
    constexpr std::uint8_t kMedia[] = {0x02, 0x03, 0x04, 0x07, 0x06, 0x0C, 0x16, 0x19};
    while (frames.size() < 80) {
        std::string records;
        for (int i = 0; i < 11; ++i) {
            const std::string_view shape = kRecordShapes[rng() % std::size(kRecordShapes)];
            for (char c : shape) {
                if (c == 'x')
                    records += "0123456789"[rng() % 10];
                else
                    records += c;
            }
            records += ' ';
        }
        frames.push_back(long_frame(hex_bytes(records), kMedia[rng() % std::size(kMedia)],
                                    static_cast<std::uint16_t>(0x0400 + rng() % 0x6000),
                                    static_cast<std::uint32_t>(rng())));
    }
    return frames;
}

void BM_DecodeTypicalTelegram(benchmark::State& state) {
    const Bytes frame = typical_frame();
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

// Items are telegrams: items_per_second is telegrams per second.
void BM_DecodeCorpus(benchmark::State& state) {
    const std::vector<Bytes> frames = corpus();
    const vireon::DecodeOptions options;
    std::size_t bytes = 0;
    std::size_t records = 0;
    for (const Bytes& f : frames) {
        const auto decoded = vireon::decode_frame(f, options);
        const bool whole = decoded && (decoded->records.end == vireon::DecodeEnd::AreaEnd ||
                                       decoded->records.end == vireon::DecodeEnd::EndMark);
        if (!whole || !decoded->accepted) {
            state.SkipWithError("a corpus telegram does not decode whole");
            return;
        }
        bytes += f.size();
        records += decoded->slave.List_Var.size();
    }
    for (auto _ : state) {
        for (const Bytes& f : frames) {
            auto decoded = vireon::decode_frame(f, options);
            benchmark::DoNotOptimize(decoded);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
    state.SetLabel(std::to_string(frames.size()) + " telegrams, " +
                   std::to_string(bytes / frames.size()) + " bytes and " +
                   std::to_string(records / frames.size()) + " records on average");
}
BENCHMARK(BM_DecodeCorpus);

}  // namespace
