/*
 * Holds the crypto helpers to fixed vectors where the result is determined, and to form, range and
 * length where it is random. The HMAC and hash cases compare lower-case hex texts, so ToHex is
 * tested along with them. Base64 is run in both directions and is also fed malformed text. The
 * random cases check what must hold for any draw, plus a few things whose failure by chance is too
 * unlikely to matter, such as a repeated GUID.
 */
#include "platform/crypto.h"

#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace lumen {
namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::string HmacHex(std::string_view key, std::string_view data) {
    auto d = Crypto::HmacSha256(key, data);
    return Crypto::ToHex(d);
}

TEST(Crypto, HmacSha256MatchesRfc4231Vectors) {
    std::string key4;
    // The key is the 25 bytes 0x01 to 0x19, built in a loop because they are mostly unprintable.
    for (int i = 1; i <= 25; ++i) key4.push_back(char(i));
    // 131 bytes is more than the 64-byte block of SHA-256, so HMAC must hash this key before using
    // it.
    const std::string bigKey = Repeat('\xaa', 131);
    struct Case {
        std::string key, data, hex;
    };
    const Case cases[] = {
        {Repeat('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Repeat('\xaa', 20), Repeat('\xdd', 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key4, Repeat('\xcd', 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {bigKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {bigKey,
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
         "to be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) EXPECT_EQ(HmacHex(c.key, c.data), c.hex) << c.data;
}

TEST(Crypto, HmacBase64IsTheStandardPaddedFormOf32Bytes) {
    // Cross-checked with an independent implementation.
    std::string sig = Crypto::HmacSha256Base64("abcd", "ticket=-1&gold=0&op_id=x");
    EXPECT_EQ(sig, "7M6/dFoMokuibKPYkWLAoy3+hcPelQ4MmHDc48VG+ZQ=");
    // 32 bytes are ten groups of three and two bytes over: 10 * 4 characters plus a last group of
    // four that ends in one "=", 44 in all.
    EXPECT_EQ(sig.size(), 44u);
    // An empty key and empty data are valid inputs, not errors; an empty key after another key
    // is still the empty key.
    EXPECT_EQ(HmacHex("", ""), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
    EXPECT_EQ(Crypto::HmacSha256Base64("", "").size(), 44u);
}

TEST(Crypto, Base64MatchesRfc4648VectorsBothWays) {
    // Lengths 0 to 6 go through each remainder of a division by three, and so through two, one and
    // no padding characters.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Crypto::Base64Encode(plain), encoded);
        auto decoded = Crypto::Base64Decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain) << encoded;
    }
}

TEST(Crypto, Base64DecodeKeepsRealZeroBytesAndDropsPadding) {
    // Trailing zero bytes of the data must survive while the "=" padding must not add any.
    for (size_t n = 0; n < 8; ++n) {
        std::vector<uint8_t> data(n, 0);
        // The first byte marks the start and the rest stay zero. For n = 4 the text is "/wAAAA==",
        // which must come back as four bytes, neither cut to one nor padded to six.
        if (n > 0) data[0] = 0xFF;
        auto back = Crypto::Base64Decode(Crypto::Base64Encode(data));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, data) << n;
    }
}

TEST(Crypto, Base64DecodeRejectsMalformedText) {
    // Covers lengths that are no multiple of four, too much padding, padding before the end, a
    // space, a line break, and the "-" and "_" of the URL alphabet, which this decoder does not
    // take.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v=Zm9", "Zm9v Zm9", "Zm-v", "Zm_v", "====", "Z=g=", "Zm9\n"}) {
        EXPECT_FALSE(Crypto::Base64Decode(bad).has_value()) << bad;
    }
}

TEST(Crypto, GuidsAreVersion4InTheLowerCaseGroupedForm) {
    // The 4 that opens the third group is the version; 8, 9, a or b at the start of the fourth
    // carries the variant bits.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        std::string g = Crypto::NewGuid();
        ASSERT_TRUE(std::regex_match(g, form)) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 500u);
}

TEST(Crypto, SecureRandomRangeStaysInBoundsAndReachesEveryValue) {
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        int64_t v = Crypto::SecureRandomRange(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen.insert(v);
    }
    // The upper bound is exclusive, so [-3, 4) holds the seven values -3 to 3; 2000 draws make a
    // missed one practically impossible.
    EXPECT_EQ(seen.size(), 7u);
    // An empty or reversed range is no error: the lower bound comes back.
    EXPECT_EQ(Crypto::SecureRandomRange(5, 5), 5);
    EXPECT_EQ(Crypto::SecureRandomRange(5, 2), 5);
    // The widest range must not overflow.
    for (int i = 0; i < 100; ++i) {
        // The width of this range, 2^64 - 1, does not fit in an int64_t, so a signed subtraction
        // of the bounds would overflow.
        int64_t v = Crypto::SecureRandomRange(INT64_MIN, INT64_MAX);
        EXPECT_LT(v, INT64_MAX);
    }
    int64_t password = Crypto::SecureRandomRange(0, 1000000);
    EXPECT_GE(password, 0);
    EXPECT_LE(password, 999999);
}

TEST(Crypto, SecureRandomBytesHaveTheAskedLength) {
    EXPECT_TRUE(Crypto::SecureRandomBytes(0).empty());
    auto a = Crypto::SecureRandomBytes(32);
    auto b = Crypto::SecureRandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST(Crypto, ConstantTimeEqualsComparesWholeTexts) {
    EXPECT_TRUE(Crypto::ConstantTimeEquals("", ""));
    EXPECT_TRUE(Crypto::ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(Crypto::ConstantTimeEquals("abc", "abd"));
    // A text that is a prefix of the other must still count as different.
    EXPECT_FALSE(Crypto::ConstantTimeEquals("abc", "ab"));
}

TEST(Crypto, Sha256OfKnownTexts) {
    EXPECT_EQ(Crypto::ToHex(Crypto::Sha256(std::string_view(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypto::ToHex(Crypto::Sha256(std::string_view("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace lumen
