/*
 * Turns the crypto primitives into the string forms the backend stores and sends. Credential
 * digests and sealed tokens both come from Seal, keyed with the one secret given at construction,
 * so a different secret invalidates every digest and token made before. The static methods do not
 * use that secret and need no instance.
 */
#include "backend/keyring.h"

#include <vector>

#include "platform/crypto.h"

namespace lumen::backend {
namespace {

std::string HmacSha256(std::string_view key, std::string_view data) {
    Crypto::Digest digest = Crypto::HmacSha256(key, data);
    return std::string(digest.begin(), digest.end());
}

std::string SecureRandomBytes(size_t count) {
    std::vector<uint8_t> bytes = Crypto::SecureRandomBytes(count);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

Keyring::Keyring(std::string serverSecret) : secret_(std::move(serverSecret)) {}

// The uid is part of the sealed text, so equal passwords of two accounts give different digests.
// Uid 12 with password 345 seals "credential:12:345".
std::string Keyring::CredentialDigest(int64_t uid, int64_t password) const {
    return Seal("credential", std::to_string(uid) + ":" + std::to_string(password));
}

// The purpose keeps a seal made for one use from matching another. It must hold no colon: "a" with
// "b:c" and "a:b" with "c" both give the message "a:b:c".
std::string Keyring::Seal(std::string_view purpose, std::string_view text) const {
    std::string message(purpose);
    message += ':';
    message += text;
    return Base64UrlEncode(HmacSha256(secret_, message));
}

std::string Keyring::EarnSignature(std::string_view clientWord, std::string_view canonical) {
    return Crypto::HmacSha256Base64(clientWord, canonical);
}

bool Keyring::SameText(std::string_view a, std::string_view b) { return Crypto::ConstantTimeEquals(a, b); }

int32_t Keyring::NewPassword() { return int32_t(Crypto::SecureRandomRange(0, 1000000)); }

std::string Keyring::NewNonce() { return Crypto::ToHex(Crypto::SecureRandomBytes(16)); }

std::string Keyring::NewSecret() { return Base64UrlEncode(SecureRandomBytes(32)); }

std::string Keyring::Base64UrlEncode(std::string_view bytes) {
    std::string text = Crypto::Base64Encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return text;
}

std::optional<std::string> Keyring::Base64UrlDecode(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (c == '+' || c == '/' || c == '=')
            return std::nullopt;
    }
    // Unpadded Base64 leaves 0, 2 or 3 characters past a multiple of four; a single one carries
    // six bits, too few for a byte. 43 characters take one '=' and give 32 bytes.
    if (standard.size() % 4 == 1) return std::nullopt;
    while (standard.size() % 4 != 0) standard.push_back('=');
    auto bytes = Crypto::Base64Decode(standard);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace lumen::backend
