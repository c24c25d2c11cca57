// The game server's secrets in use: credential digests, sealed tokens, the earn signature and
// fresh random values. The one place the backend calls the crypto primitives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumen::backend {

class Keyring {
public:
    explicit Keyring(std::string serverSecret);

    /// What is stored for a (uid, password) pair: a keyed digest, so the database alone does
    /// not give the passwords away.
    std::string CredentialDigest(int64_t uid, int64_t password) const;
    /// URL-safe Base64 of HMAC-SHA256(server secret, purpose + ":" + text).
    std::string Seal(std::string_view purpose, std::string_view text) const;

    /// The client's earn signature: standard Base64 of HMAC-SHA256 keyed with the client word.
    static std::string EarnSignature(std::string_view clientWord, std::string_view canonical);
    /// Comparison whose time does not depend on where the texts differ.
    static bool SameText(std::string_view a, std::string_view b);
    /// Uniform in 0..999999 from the system's secure generator.
    static int32_t NewPassword();
    /// 32 lower-case hexadecimal digits from the secure generator.
    static std::string NewNonce();
    /// A new random server secret (43 URL-safe Base64 characters).
    static std::string NewSecret();

    static std::string Base64UrlEncode(std::string_view bytes);
    static std::optional<std::string> Base64UrlDecode(std::string_view text);

private:
    std::string secret_;
};

}  // namespace lumen::backend
