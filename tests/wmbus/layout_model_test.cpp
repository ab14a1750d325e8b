// The wireless layer rules against a second, plainly written reading of
// EN 13757-4/-7 over generated telegrams: which telegrams are readable
// without a key and whose identification the meter gets.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>

#include "mbus/wmbus_telegram.h"

namespace vireon {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Expected {
    bool readable = false;
    std::uint32_t ala_address = 0;
};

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
        if (i + 4 > f.size()) return e;
        const std::size_t afl_end = i + 2 + f[i + 1];
        const unsigned fcl = f[i + 2] | f[i + 3] << 8;
        if (fcl & 0x4000) blocked = true;
        std::size_t need = 2;
        int at = 0;
        if (fcl & 0x2000) {
            if (i + 4 >= f.size()) return e;
            at = f[i + 4] & 0x0F;
            need += 1;
        }
        if (fcl & 0x0200) need += 2;
        if (fcl & 0x0800) need += 4;
        if (fcl & 0x0400) {
            const int sizes[16] = {0, -1, -1, 2, 4, 8, 12, 16, 12, -1, -1, -1, -1, -1, -1, -1};
            if (sizes[at] < 0) return e;
            need += static_cast<std::size_t>(sizes[at]);
        }
        if (fcl & 0x1000) need += 2;
        if (need > f[i + 1] || afl_end >= f.size()) return e;
        i = afl_end;
    }
    if (i >= f.size()) return e;
    const std::uint8_t ci = f[i];
    static const std::set<int> long_headers = {0x53, 0x5B, 0x60, 0x64, 0x6B, 0x6F, 0x72,
                                               0x73, 0x75, 0x7C, 0x7E, 0x80, 0x8B};
    if (long_headers.count(ci) && i + 9 <= f.size()) e.ala_address = le32_at(f, i + 1);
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
    const std::uint8_t cis[] = {0x78, 0x7A, 0x72, 0xA2, 0xB7, 0x53, 0x5B, 0x8B, 0x7B, 0x79, 0x70};
    const std::uint8_t ci = cis[pick(11)];
    f.push_back(ci);
    if (ci != 0x78 && ci != 0xA2 && ci != 0xB7 && ci != 0x79 && ci != 0x70) {
        if (ci != 0x7A && ci != 0x7B)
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
    for (int n = 0; n < 20000; ++n) {
        const Bytes f = generate(rng);
        const Expected e = model(f);
        const ProcessedTelegram t = process_frame(f, nullptr);
        ASSERT_EQ(!t.encrypted, e.readable) << n;
        ASSERT_EQ(t.ala.address, e.ala_address) << n;
        readable += e.readable ? 1 : 0;
    }
    // The generator reaches both outcomes often.
    EXPECT_GT(readable, 2000);
    EXPECT_LT(readable, 18000);
}

}  // namespace
}  // namespace vireon
