// The wireless layer rules against a second, plainly written reading of
// EN 13757-4/-7 over generated telegrams: which telegrams are readable
// without a key, which are refused, and whose identification the meter gets;
// and mode 7 telegrams built and authenticated here (AES-CMAC of the
// authentication layer) against what the key opens and refuses.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <set>

#include "mbus/wmbus_crypto.h"
#include "mbus/wmbus_telegram.h"

namespace vireon {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Expected {
    bool readable = false;
    bool refused = false;  // an authentication layer that cannot be walked
    std::uint32_t ala_address = 0;
};

// The transport header of each CI, as EN 13757-7:2018 Table 2 lists it
// (CIs not listed, e.g. the manufacturer-specific 0xA0..0xB7 and the
// baud-rate CIs, carry none that names a meter).
const std::set<int> kLongHeaderCis = {0x53, 0x55, 0x5B, 0x5F, 0x60, 0x64, 0x68, 0x6B, 0x6C,
                                      0x6D, 0x6F, 0x72, 0x73, 0x75, 0x7C, 0x7E, 0x80, 0x82,
                                      0x84, 0x85, 0x87, 0x8B, 0x9F, 0xC0, 0xC2, 0xC3, 0xC5};
const std::set<int> kShortHeaderCis = {0x5A, 0x61, 0x65, 0x67, 0x6A, 0x6E, 0x74, 0x7A,
                                       0x7B, 0x7D, 0x7F, 0x88, 0x8A, 0x9E, 0xC1, 0xC4};

std::uint32_t le32_at(const Bytes& f, std::size_t p) {
    return f[p] | f[p + 1] << 8 | f[p + 2] << 16 | std::uint32_t{f[p + 3]} << 24;
}

// The model: walk the layers byte by byte, as a reader of the standards
// would, without sharing any code with the product.
Expected model(const Bytes& f) {
    Expected e;
    e.ala_address = le32_at(f, 4);
    std::size_t i = 10;
    bool blocked = false;  // encrypted link layer or a fragment
    if (f[i] == 0x8C) {
        i += 3;
    } else if (f[i] == 0x8D) {
        if (f.size() < 19) return e;
        if (f[16] & 0xE0) blocked = true;
        i += 9;
    }
    if (i < f.size() && f[i] == 0x90) {
        if (i + 4 > f.size()) {
            e.refused = true;
            return e;
        }
        const std::size_t afl_end = i + 2 + f[i + 1];
        const unsigned fcl = f[i + 2] | f[i + 3] << 8;
        if (fcl & 0x4000) blocked = true;
        std::size_t need = 2;
        int at = 0;
        if (fcl & 0x2000) {
            if (i + 4 >= f.size()) {
                e.refused = true;
                return e;
            }
            at = f[i + 4] & 0x0F;
            need += 1;
        }
        if (fcl & 0x0200) need += 2;
        if (fcl & 0x0800) need += 4;
        if (fcl & 0x0400) {
            const int sizes[16] = {0, -1, -1, 2, 4, 8, 12, 16, 12, -1, -1, -1, -1, -1, -1, -1};
            if (sizes[at] < 0) {
                e.refused = true;
                return e;
            }
            need += static_cast<std::size_t>(sizes[at]);
        }
        if (fcl & 0x1000) need += 2;
        if (need > f[i + 1] || afl_end >= f.size()) {
            e.refused = true;
            return e;
        }
        i = afl_end;
    }
    if (i >= f.size()) return e;
    const std::uint8_t ci = f[i];
    if (kLongHeaderCis.count(ci) && i + 9 <= f.size()) e.ala_address = le32_at(f, i + 1);
    if (blocked) return e;
    std::size_t cf = 0;
    if (ci == 0x78) {
        e.readable = true;
        return e;
    }
    if (ci == 0x7A) cf = i + 3;
    if (ci == 0x72) cf = i + 11;
    if (cf == 0 || cf + 2 > f.size()) return e;
    const int mode = (f[cf + 1]) & 0x1F;
    auto idle_at = [&](std::size_t p) {
        return p + 1 < f.size() && f[p] == 0x2F && f[p + 1] == 0x2F;
    };
    if (mode == 0) e.readable = true;
    if (mode == 5) e.readable = idle_at(cf + 2);
    if (mode == 7) e.readable = idle_at(cf + ((f[cf + 1] & 0x20) ? 7 : 3));
    return e;
}

Bytes generate(std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    Bytes f{0, 0x44, 0x2D, 0x2C, byte(), byte(), byte(), byte(), 0x01, 0x07};
    switch (pick(3)) {
        case 1:
            f.insert(f.end(), {0x8C, 0x20, byte()});
            break;
        case 2:
            f.insert(f.end(),
                     {0x8D, 0x20, byte(), byte(), byte(), byte(),
                      static_cast<std::uint8_t>(pick(4) == 0 ? 0x20 : 0x00), byte(), byte()});
            break;
    }
    if (pick(3) == 0) {
        const unsigned fields = static_cast<unsigned>(pick(32)) << 9;
        const unsigned fcl = fields | (pick(8) == 0 ? 0x4000u : 0u);
        Bytes afl{static_cast<std::uint8_t>(fcl), static_cast<std::uint8_t>(fcl >> 8)};
        const int types[] = {0, 3, 4, 5, 6, 7, 8, 1};
        const int at = types[pick(8)];
        if (fcl & 0x2000) afl.push_back(static_cast<std::uint8_t>(0x20 | at));
        if (fcl & 0x0200) afl.insert(afl.end(), {byte(), byte()});
        if (fcl & 0x0800) afl.insert(afl.end(), {byte(), byte(), byte(), byte()});
        if (fcl & 0x0400) {
            const int sizes[] = {0, 2, 4, 8, 12, 16, 12, 8};
            for (int k = 0; k < sizes[at == 1 ? 7 : (at == 0 ? 0 : at - 2)]; ++k)
                afl.push_back(byte());
        }
        if (fcl & 0x1000) afl.insert(afl.end(), {byte(), 0x00});
        f.push_back(0x90);
        f.push_back(static_cast<std::uint8_t>(afl.size() + (pick(10) == 0 ? 1 : 0)));
        f.insert(f.end(), afl.begin(), afl.end());
    }
    const std::uint8_t cis[] = {0x78, 0x7A, 0x72, 0xA2, 0xB7, 0x53, 0x5B, 0x8B, 0x7B, 0x79,
                                0x70, 0x55, 0x6C, 0x6D, 0x68, 0x5F, 0xC2, 0x67, 0x66, 0xBD};
    // Half the time one of the three readable layouts.
    const std::uint8_t ci = cis[pick(2) == 0 ? pick(3) : pick(static_cast<int>(std::size(cis)))];
    f.push_back(ci);
    if (kLongHeaderCis.count(ci) || kShortHeaderCis.count(ci)) {
        if (kLongHeaderCis.count(ci))
            for (int k = 0; k < 8; ++k) f.push_back(byte());
        const std::uint8_t modes[] = {0, 5, 7, 16, 13, 10, 21, 0x20 | 7};
        f.insert(f.end(), {byte(), 0x00, static_cast<std::uint8_t>(0x10), modes[pick(8)]});
    }
    if (pick(2) == 0) f.insert(f.end(), {0x2F, 0x2F, 0x2F, 0x2F});
    const int rest = pick(40);
    for (int k = 0; k < rest; ++k) f.push_back(byte());
    if (pick(6) == 0)
        f.resize(11 + static_cast<std::size_t>(pick(static_cast<int>(f.size()) - 10)));
    f[0] = static_cast<std::uint8_t>(f.size() - 1);
    return f;
}

TEST(WirelessLayoutModel, AgreesOverGeneratedTelegrams) {
    std::mt19937 rng(31);
    int readable = 0;
    int refused = 0;
    for (int n = 0; n < 20000; ++n) {
        const Bytes f = generate(rng);
        const Expected e = model(f);
        const ProcessedTelegram t = process_frame(f, nullptr);
        ASSERT_EQ(!t.encrypted, e.readable) << n;
        ASSERT_EQ(t.dropped, e.refused) << n;
        ASSERT_FALSE(t.authentication_failed) << n;  // no key, nothing to fail
        ASSERT_EQ(t.ala.address, e.ala_address) << n;
        refused += e.refused ? 1 : 0;
        readable += e.readable ? 1 : 0;
    }
    // The generator reaches both outcomes often.
    EXPECT_GT(readable, 2000);
    EXPECT_LT(readable, 18000);
    EXPECT_GT(refused, 200);
}

// Mode 7 as a meter builds it, written here from OMS volume 2: the keys are
// AES-CMAC of the constant (0 encryption, 1 authentication), the message
// counter, the meter's identification (its long header's, else the link
// layer's) and seven bytes 07; the payload is CBC with a zero IV; the MAC is
// AES-CMAC of the message control, counter and message length (when there)
// and the transport layer from its CI to the end, cut to the authentication
// type's length.
AesKey derived_key(const AesKey& key, std::uint8_t constant, const std::uint8_t* counter,
                   const std::uint8_t* id) {
    std::array<std::uint8_t, 16> input;
    input.fill(0x07);
    input[0] = constant;
    std::copy(counter, counter + 4, input.begin() + 1);
    std::copy(id, id + 4, input.begin() + 5);
    return aes_cmac(key, input);
}

Bytes cbc_encrypt(const AesKey& key, const Bytes& plain) {
    Bytes out(plain.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const std::uint8_t iv[16] = {};
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

struct Mode7Telegram {
    Bytes frame;
    AesKey key;
    std::string volume;                // the BCD data of the first record, as decoded
    std::vector<std::size_t> covered;  // bytes the MAC or the derived keys depend on
};

Mode7Telegram build_mode7(std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    Mode7Telegram t;
    for (auto& b : t.key) b = byte();
    Bytes& f = t.frame;
    f = {0, 0x44, byte(), byte(), byte(), byte(), byte(), byte(), byte(), byte()};
    if (pick(2) == 0) f.insert(f.end(), {0x8C, 0x20, byte()});
    // Authentication layer: message control, counter, MAC, maybe the length.
    const int type = 3 + pick(5);
    const std::size_t mac_length = std::array<std::size_t, 5>{2, 4, 8, 12, 16}[type - 3];
    const bool with_length = pick(2) == 0;
    const unsigned fcl = 0x2000u | 0x0800u | 0x0400u | (with_length ? 0x1000u : 0u);
    f.push_back(0x90);
    f.push_back(static_cast<std::uint8_t>(2 + 1 + 4 + mac_length + (with_length ? 2 : 0)));
    f.push_back(static_cast<std::uint8_t>(fcl));
    f.push_back(static_cast<std::uint8_t>(fcl >> 8));
    const std::size_t mcl = f.size();
    f.push_back(static_cast<std::uint8_t>((pick(2) == 0 ? 0x20 : 0x00) | type));
    const std::size_t counter = f.size();
    for (int k = 0; k < 4; ++k) f.push_back(byte());
    const std::size_t mac = f.size();
    f.resize(f.size() + mac_length);
    std::size_t length = 0;
    if (with_length) {
        length = f.size();
        f.insert(f.end(), {byte(), byte()});
    }
    // Transport header, short or long, mode 7 with its configuration
    // extension, and the encrypted records.
    const std::size_t tpl = f.size();
    const bool long_header = pick(2) == 0;
    const std::size_t blocks = 1 + static_cast<std::size_t>(pick(3));
    f.push_back(long_header ? 0x72 : 0x7A);
    if (long_header)
        for (int k = 0; k < 8; ++k) f.push_back(byte());
    const unsigned config = 7u << 8 | static_cast<unsigned>(blocks) << 4;
    f.insert(f.end(), {byte(), 0x00, static_cast<std::uint8_t>(config),
                       static_cast<std::uint8_t>(config >> 8), 0x10});
    Bytes plain{0x2F, 0x2F, 0x0C, 0x13};
    char digits[9];
    for (int k = 0; k < 4; ++k) {
        const auto d = static_cast<std::uint8_t>(pick(10) << 4 | pick(10));
        plain.push_back(d);
        std::snprintf(digits + 2 * k, 3, "%02X", d);
    }
    t.volume = digits;
    plain.resize(16 * blocks, 0x2F);
    // Behind a long header the keys come from the meter's own number or, as
    // some radio adapters make them, from the link's.
    const bool link_id = !long_header || pick(2) == 0;
    const std::size_t id = link_id ? 4 : tpl + 1;
    const AesKey encryption = derived_key(t.key, 0x00, &f[counter], &f[id]);
    const Bytes cipher = cbc_encrypt(encryption, plain);
    f.insert(f.end(), cipher.begin(), cipher.end());
    Bytes message{f[mcl]};
    message.insert(message.end(), f.begin() + static_cast<std::ptrdiff_t>(counter),
                   f.begin() + static_cast<std::ptrdiff_t>(counter + 4));
    if (with_length)
        message.insert(message.end(), f.begin() + static_cast<std::ptrdiff_t>(length),
                       f.begin() + static_cast<std::ptrdiff_t>(length + 2));
    message.insert(message.end(), f.begin() + static_cast<std::ptrdiff_t>(tpl), f.end());
    const AesBlock tag = aes_cmac(derived_key(t.key, 0x01, &f[counter], &f[id]), message);
    std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(mac_length),
              f.begin() + static_cast<std::ptrdiff_t>(mac));
    f[0] = static_cast<std::uint8_t>(f.size() - 1);

    t.covered = {mcl};
    for (std::size_t k = 0; k < 4; ++k) t.covered.push_back(counter + k);
    for (std::size_t k = 0; k < mac_length; ++k) t.covered.push_back(mac + k);
    if (with_length) t.covered.insert(t.covered.end(), {length, length + 1});
    if (link_id)
        for (std::size_t k = 0; k < 4; ++k) t.covered.push_back(4 + k);
    for (std::size_t k = tpl; k < f.size(); ++k) t.covered.push_back(k);
    return t;
}

TEST(WirelessMacModel, GenuineTelegramsDecryptAndEveryChangedByteIsRefused) {
    std::mt19937 rng(7);
    int mutations = 0;
    int authentication_failures = 0;
    for (int n = 0; n < 300; ++n) {
        const Mode7Telegram t = build_mode7(rng);
        const ProcessedTelegram genuine = process_frame(t.frame, &t.key);
        ASSERT_TRUE(genuine.decrypted) << n;
        ASSERT_FALSE(genuine.dropped) << n;
        ASSERT_FALSE(genuine.authentication_failed) << n;
        ASSERT_FALSE(genuine.records.empty()) << n;
        const auto first =
            std::find_if(genuine.records.begin(), genuine.records.end(),
                         [](const TVariable_MBus& r) { return r.Real_Wireless_Var; });
        ASSERT_NE(first, genuine.records.end()) << n;
        ASSERT_EQ(first->totdati, t.volume) << n;
        // Under another key the MAC cannot verify.
        AesKey other = t.key;
        other[n % 16] ^= 0x01;
        ASSERT_TRUE(process_frame(t.frame, &other).authentication_failed) << n;

        for (const std::size_t at : t.covered) {
            Bytes changed = t.frame;
            changed[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            const ProcessedTelegram r = process_frame(changed, &t.key);
            ASSERT_FALSE(r.decrypted) << n << " byte " << at;
            ASSERT_TRUE(r.encrypted) << n << " byte " << at;
            ASSERT_TRUE(r.records.empty()) << n << " byte " << at;
            ++mutations;
            authentication_failures += r.authentication_failed ? 1 : 0;
        }
    }
    // Nearly every change is refused as a failed authentication; the rest
    // change the transport layer's CI into one that is not read at all.
    EXPECT_GT(authentication_failures, mutations * 95 / 100);
}

}  // namespace
}  // namespace vireon
