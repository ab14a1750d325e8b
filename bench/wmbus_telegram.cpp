// Processing wireless telegrams as the socket's receive thread does: a Telit
// datagram of a known meter with its key, mode 5 encrypted behind the
// extended link layer, 10 data records.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "mbus/wmbus_meters.h"

namespace {

const vireon::AesKey kKey{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

std::vector<std::uint8_t> encrypted_datagram() {
    std::vector<std::uint8_t> plain = {
        0x2F, 0x2F,                                      // idle fillers
        0x0C, 0x13, 0x27, 0x04, 0x85, 0x02,              // volume, 8-digit BCD
        0x4C, 0x13, 0x11, 0x03, 0x85, 0x02,              // stored volume
        0x04, 0x6D, 0x32, 0x37, 0x1F, 0x15,              // date and time
        0x02, 0xFD, 0x17, 0x00, 0x00,                    // error flags
        0x0B, 0x3B, 0x12, 0x34, 0x00,                    // volume flow
        0x02, 0x5A, 0x45, 0x01,                          // flow temperature
        0x02, 0x5E, 0x12, 0x01,                          // return temperature
        0x0E, 0x06, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00,  // energy
        0x84, 0x10, 0x06, 0x11, 0x22, 0x33, 0x44,        // energy, tariff 1
        0x01, 0xFD, 0x74, 0x5A,                          // battery
    };
    while (plain.size() % 16) plain.push_back(0x2F);
    const std::uint8_t head[] = {
        0x44, 0x2D, 0x2C, 0x78,
        0x56, 0x34, 0x12, 0x01,
        0x07, 0x8C, 0x20, 0x31,
        0x7A, 0x31, 0x00, static_cast<std::uint8_t>((plain.size() / 16) << 4),
        0x05};
    std::uint8_t iv[16];
    for (int i = 0; i < 8; ++i) iv[i] = head[1 + i];
    for (int i = 8; i < 16; ++i) iv[i] = 0x31;
    std::vector<std::uint8_t> cipher(plain.size() + 16);
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey.data(), iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, cipher.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_free(ctx);
    cipher.resize(plain.size());

    std::vector<std::uint8_t> datagram = {0};
    for (std::uint8_t b : head) datagram.push_back(b);
    for (std::uint8_t b : cipher) datagram.push_back(b);
    datagram[0] = static_cast<std::uint8_t>(datagram.size() - 1);
    datagram.push_back(0x00);  // Telit: two trailing bytes, the last the signal
    datagram.push_back(0x50);
    return datagram;
}

void BM_ProcessMode5Telegram(benchmark::State& state) {
    const auto datagram = encrypted_datagram();
    std::vector<vireon::TSlave_wMBus> meters;
    vireon::process_datagram(datagram, vireon::RadioModule::rmTelit, meters, {});
    meters.at(0).Enable_Key = true;
    meters.at(0).Key = kKey;
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        const auto outcome =
            vireon::process_datagram(datagram, vireon::RadioModule::rmTelit, meters, now);
        benchmark::DoNotOptimize(outcome);
    }
    if (meters[0].Cripted || meters[0].List_Var.size() < 10)
        state.SkipWithError("the telegram did not decrypt to 10 records");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessMode5Telegram);

// Mode 7: the MAC is verified (two derived keys, one CMAC over the telegram)
// before the payload is decrypted.
void BM_ProcessMode7Telegram(benchmark::State& state) {
    std::vector<std::uint8_t> datagram = {
        0x43, 0x44, 0x2D, 0x2C, 0x78, 0x56, 0x34, 0x12, 0x01, 0x07, 0x8C, 0x20, 0x11, 0x90,
        0x0F, 0x00, 0x2C, 0x25, 0x01, 0x00, 0x00, 0x00, 0x20, 0x35, 0xEF, 0x1F, 0xC7, 0x73,
        0x4E, 0x47, 0x7A, 0x11, 0x00, 0x20, 0x07, 0x10, 0x65, 0x40, 0xC9, 0x50, 0x6F, 0x71,
        0xE1, 0xAE, 0xFA, 0x09, 0x04, 0x74, 0xA9, 0x80, 0xCF, 0xF4, 0x9F, 0x8B, 0xAF, 0x45,
        0x9A, 0xBC, 0x4A, 0xA2, 0x47, 0x7E, 0xDF, 0xB0, 0x97, 0x73, 0x82, 0x9F, 0x00, 0x50};
    const vireon::AesKey key{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<vireon::TSlave_wMBus> meters;
    vireon::process_datagram(datagram, vireon::RadioModule::rmTelit, meters, {});
    meters.at(0).Enable_Key = true;
    meters.at(0).Key = key;
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        const auto outcome =
            vireon::process_datagram(datagram, vireon::RadioModule::rmTelit, meters, now);
        benchmark::DoNotOptimize(outcome);
    }
    if (meters[0].Cripted || meters[0].Authentication_Failures != 0)
        state.SkipWithError("the telegram did not verify and decrypt");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessMode7Telegram);

}  // namespace
