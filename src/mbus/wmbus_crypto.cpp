#include "mbus/wmbus_crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace vireon {
namespace {

// Fetched once: an implicit fetch per telegram costs more than the cipher.
EVP_CIPHER* cbc_cipher() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    return cipher;
}

EVP_MAC* cmac_mac() {
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
    return mac;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};

}  // namespace

bool aes128_cbc_decrypt(const AesKey& key, const AesBlock& iv, std::span<std::uint8_t> data) {
    if (data.size() % 16 != 0 || data.size() > 4096 || cbc_cipher() == nullptr) return false;
    if (data.empty()) return true;
    thread_local std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_DecryptInit_ex2(ctx.get(), cbc_cipher(), key.data(), iv.data(), nullptr) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::array<std::uint8_t, 4096 + 16> out;
    int written = 0;
    int final_written = 0;
    const bool ok = EVP_DecryptUpdate(ctx.get(), out.data(), &written, data.data(),
                                      static_cast<int>(data.size())) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &final_written) == 1 &&
                    static_cast<std::size_t>(written + final_written) == data.size();
    if (ok)
        std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(data.size()),
                  data.begin());
    OPENSSL_cleanse(out.data(), data.size() + 16);  // only what was written
    return ok;
}

AesBlock aes_cmac(const AesKey& key, std::span<const std::uint8_t> message) {
    AesBlock tag{};
    if (cmac_mac() == nullptr) return tag;
    // One context per thread: the cipher is set once, each call sets its key.
    thread_local std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(cmac_mac()));
    thread_local bool cipher_set = false;
    if (!ctx) return tag;
    char cipher_name[] = "AES-128-CBC";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher_name, 0),
        OSSL_PARAM_construct_end()};
    std::size_t length = 0;
    if (EVP_MAC_init(ctx.get(), key.data(), key.size(), cipher_set ? nullptr : params) != 1 ||
        EVP_MAC_update(ctx.get(), message.data(), message.size()) != 1 ||
        EVP_MAC_final(ctx.get(), tag.data(), &length, tag.size()) != 1 || length != tag.size()) {
        tag.fill(0);
        return tag;
    }
    cipher_set = true;
    return tag;
}

}  // namespace vireon
