#include "backend/keyring.h"

#include <array>
#include <stdexcept>

// FIXME: use the platform's crypto helpers once they land; these two primitives are all the
// backend needs from OpenSSL.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace lumen::backend {
namespace {

std::string HmacSha256(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string SecureRandomBytes(size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1) {
        throw std::runtime_error("keyring: the secure random generator failed");
    }
    return bytes;
}

constexpr const char* kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        if (rest == 2) out += alphabet[v >> 6 & 63];
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

}  // namespace

Keyring::Keyring(std::string serverSecret) : secret_(std::move(serverSecret)) {}

std::string Keyring::CredentialDigest(int64_t uid, int64_t password) const {
    return Seal("credential", std::to_string(uid) + ":" + std::to_string(password));
}

std::string Keyring::Seal(std::string_view purpose, std::string_view text) const {
    std::string message(purpose);
    message += ':';
    message += text;
    return Base64UrlEncode(HmacSha256(secret_, message));
}

std::string Keyring::EarnSignature(std::string_view clientWord, std::string_view canonical) {
    return Encode(HmacSha256(clientWord, canonical), kStandard, true);
}

bool Keyring::SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

int32_t Keyring::NewPassword() {
    // Rejection sampling keeps every value equally likely.
    constexpr uint32_t kRange = 1000000;
    constexpr uint32_t kLimit = UINT32_MAX - UINT32_MAX % kRange;
    for (;;) {
        std::string bytes = SecureRandomBytes(4);
        uint32_t v = uint32_t(uint8_t(bytes[0])) << 24 | uint32_t(uint8_t(bytes[1])) << 16 |
                     uint32_t(uint8_t(bytes[2])) << 8 | uint8_t(bytes[3]);
        if (v < kLimit) return int32_t(v % kRange);
    }
}

std::string Keyring::NewNonce() {
    static const char* kHex = "0123456789abcdef";
    std::string bytes = SecureRandomBytes(16);
    std::string out;
    for (char c : bytes) {
        out += kHex[uint8_t(c) >> 4];
        out += kHex[uint8_t(c) & 15];
    }
    return out;
}

std::string Keyring::NewSecret() { return Base64UrlEncode(SecureRandomBytes(32)); }

std::string Keyring::Base64UrlEncode(std::string_view bytes) { return Encode(bytes, kUrlSafe, false); }

std::optional<std::string> Keyring::Base64UrlDecode(std::string_view text) {
    std::array<int, 256> values;
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[uint8_t(kUrlSafe[i])] = i;
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = values[uint8_t(c)];
        if (v < 0) return std::nullopt;
        buffer = buffer << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(buffer >> bits & 0xFF);
        }
    }
    return out;
}

}  // namespace lumen::backend
