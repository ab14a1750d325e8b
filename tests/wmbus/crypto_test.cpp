// AES-128-CBC and AES-CMAC against the published test vectors of NIST
// SP 800-38A (F.2.2) and RFC 4493.
#include <gtest/gtest.h>

#include "mbus/hex.h"
#include "mbus/wmbus_crypto.h"

namespace vireon {
namespace {

using test::hex_bytes;

template <typename Array>
Array array_of(std::string_view hex) {
    const auto bytes = hex_bytes(hex);
    Array a{};
    std::copy(bytes.begin(), bytes.end(), a.begin());
    return a;
}

const AesKey kNistKey = array_of<AesKey>("2b7e151628aed2a6abf7158809cf4f3c");

TEST(WirelessCrypto, CbcDecryptsTheNistVector) {
    auto data = hex_bytes("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2");
    ASSERT_TRUE(
        aes128_cbc_decrypt(kNistKey, array_of<AesBlock>("000102030405060708090a0b0c0d0e0f"), data));
    EXPECT_EQ(data, hex_bytes("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"));
}

TEST(WirelessCrypto, CbcRefusesPartialBlocksAndLeavesThemAlone) {
    auto data = hex_bytes("7649abac8119b246cee98e9b12e9197d 50");
    const auto before = data;
    EXPECT_FALSE(aes128_cbc_decrypt(kNistKey, AesBlock{}, data));
    EXPECT_EQ(data, before);
}

TEST(WirelessCrypto, CmacMatchesRfc4493) {
    const struct {
        const char* message;
        const char* tag;
    } cases[] = {
        {"", "bb1d6929e95937287fa37d129b756746"},
        {"6bc1bee22e409f96e93d7e117393172a", "070a16b46b4d4144f79bdd9dd04a287c"},
        {"6bc1bee22e409f96e93d7e117393172aae2d8a57", "7d85449ea6ea19c823a7bf78837dfade"},
        {"6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
         "51f0bebf7e3b9d92fc49741779363cfe"},
    };
    for (const auto& c : cases) {
        const auto tag = aes_cmac(kNistKey, hex_bytes(c.message));
        EXPECT_EQ(std::vector<std::uint8_t>(tag.begin(), tag.end()), hex_bytes(c.tag)) << c.message;
    }
}

}  // namespace
}  // namespace vireon
