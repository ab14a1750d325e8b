#pragma once
// AES-128 for encrypted wireless meters: CBC decryption in place and the
// AES-CMAC used to derive a per-telegram key. Both run on OpenSSL's libcrypto.
// Key bytes never leave these functions except as their results.

#include <array>
#include <cstdint>
#include <span>

namespace vireon {

using AesKey = std::array<std::uint8_t, 16>;
using AesBlock = std::array<std::uint8_t, 16>;

// Decrypts `data` (a whole number of 16-byte blocks) in place with
// AES-128-CBC. False when the length is no multiple of 16 or the library fails;
// `data` is then unchanged.
bool aes128_cbc_decrypt(const AesKey& key, const AesBlock& iv, std::span<std::uint8_t> data);

// AES-CMAC of `message` under `key`.
AesBlock aes_cmac(const AesKey& key, std::span<const std::uint8_t> message);

}  // namespace vireon
