// Sign-in tokens: what the sign-in pages hand back to the client as the "id" of an outside
// identity. A token names the identity kind ("vk", "gplay", "apple"), the outside id, a
// nonce and an expiry, sealed with the server secret, so a client cannot make one up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/keyring.h"

namespace lumen::backend {

struct SignInIdentity {
    std::string kind;
    std::string externalId;
    std::string nonce;
    int64_t expiresAt = 0;  // seconds since the epoch
};

class SignInTokens {
public:
    SignInTokens(const Keyring& keyring, std::chrono::seconds lifetime);

    /// Empty when the id is not UTF-8 text: such an id gets no token.
    std::string Issue(std::string_view kind, std::string_view externalId,
                      std::chrono::system_clock::time_point now) const;
    /// The identity when the seal is right and the token has not expired.
    std::optional<SignInIdentity> Verify(std::string_view token, std::chrono::system_clock::time_point now) const;

private:
    const Keyring& keyring_;
    std::chrono::seconds lifetime_;
};

}  // namespace lumen::backend
