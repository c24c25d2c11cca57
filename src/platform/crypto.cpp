#include "platform/crypto.h"

#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace lumen {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

void FillSecure(uint8_t* out, size_t count) {
    // RAND_bytes takes an int count; feed it in slices.
    while (count > 0) {
        int slice = count > (1u << 20) ? (1 << 20) : int(count);
        if (RAND_bytes(out, slice) != 1) throw std::runtime_error("crypto: secure random generator failed");
        out += slice;
        count -= size_t(slice);
    }
}

/// One HMAC-SHA256 context per thread, its algorithm looked up once: the one-shot HMAC()
/// looks the algorithm up by name on every call, which costs more than the hashing of the
/// short texts the game signs, and takes a lock every thread shares.
class HmacContext {
public:
    HmacContext() {
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!mac) return;
        ctx_ = EVP_MAC_CTX_new(mac);  // holds its own reference to the algorithm
        EVP_MAC_free(mac);
        char digest[] = "SHA256";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
        if (ctx_ && EVP_MAC_CTX_set_params(ctx_, params) != 1) {
            EVP_MAC_CTX_free(ctx_);
            ctx_ = nullptr;
        }
    }
    ~HmacContext() { EVP_MAC_CTX_free(ctx_); }
    HmacContext(const HmacContext&) = delete;
    HmacContext& operator=(const HmacContext&) = delete;

    /// A key pointer is always given (a null one would mean "the previous key").
    bool Compute(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t length, Crypto::Digest& out) {
        size_t written = 0;
        return ctx_ && EVP_MAC_init(ctx_, key, keyLength, nullptr) == 1 && EVP_MAC_update(ctx_, data, length) == 1 &&
               EVP_MAC_final(ctx_, out.data(), &written, out.size()) == 1 && written == out.size();
    }

private:
    EVP_MAC_CTX* ctx_ = nullptr;
};

}  // namespace

Crypto::Digest Crypto::HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data) {
    Digest digest{};
    // A null key pointer would reuse the previous key, even for an empty key: give it a valid address.
    static const uint8_t kEmpty = 0;
    const uint8_t* keyData = key.empty() ? &kEmpty : key.data();
    const uint8_t* msgData = data.empty() ? &kEmpty : data.data();
    thread_local HmacContext context;
    if (!context.Compute(keyData, key.size(), msgData, data.size(), digest)) {
        throw std::runtime_error("crypto: HMAC-SHA256 failed");
    }
    return digest;
}

Crypto::Digest Crypto::HmacSha256(std::string_view key, std::string_view data) {
    return HmacSha256(Bytes(key), Bytes(data));
}

std::string Crypto::HmacSha256Base64(std::string_view key, std::string_view data) {
    Digest digest = HmacSha256(key, data);
    return Base64Encode(std::span<const uint8_t>(digest));
}

Crypto::Digest Crypto::Sha256(std::span<const uint8_t> data) {
    Digest digest{};
    unsigned int length = 0;
    static const uint8_t kEmpty = 0;
    if (!EVP_Digest(data.empty() ? &kEmpty : data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) ||
        length != digest.size()) {
        throw std::runtime_error("crypto: SHA-256 failed");
    }
    return digest;
}

Crypto::Digest Crypto::Sha256(std::string_view data) { return Sha256(Bytes(data)); }

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Crypto::Base64Encode(std::span<const uint8_t> data) {
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    if (data.empty()) return out;
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), int(data.size()));
    out.resize(size_t(written));
    return out;
}

std::string Crypto::Base64Encode(std::string_view data) { return Base64Encode(Bytes(data)); }

std::optional<std::vector<uint8_t>> Crypto::Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::vector<uint8_t>{};
    size_t padding = 0;
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (!IsBase64Char(text[i])) return std::nullopt;
    }
    std::vector<uint8_t> out(text.size() / 4 * 3);
    int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (written < 0 || size_t(written) != out.size()) return std::nullopt;
    // EVP_DecodeBlock turns each "=" into a zero byte; they are not part of the data.
    out.resize(out.size() - padding);
    return out;
}

std::string Crypto::ToHex(std::span<const uint8_t> data) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

std::string Crypto::NewGuid() {
    std::array<uint8_t, 16> b{};
    FillSecure(b.data(), b.size());
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string hex = ToHex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

int64_t Crypto::SecureRandomRange(int64_t minInclusive, int64_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = uint64_t(maxExclusive) - uint64_t(minInclusive);
    // Rejection sampling: drop draws from the incomplete last block so every value is equally likely.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span + 1) % span;
    uint64_t draw = 0;
    do {
        FillSecure(reinterpret_cast<uint8_t*>(&draw), sizeof draw);
    } while (draw > limit);
    return int64_t(uint64_t(minInclusive) + draw % span);
}

std::vector<uint8_t> Crypto::SecureRandomBytes(size_t count) {
    std::vector<uint8_t> out(count);
    if (count > 0) FillSecure(out.data(), count);
    return out;
}

}  // namespace lumen
