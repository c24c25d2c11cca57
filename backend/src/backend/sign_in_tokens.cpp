/*
 * Issues and checks self-contained sign-in tokens: "v1.", a payload, a dot and a seal. The payload
 * is URL-safe Base64 of a JSON object with the kind, external id, nonce and expiry, and the seal
 * covers prefix and payload. Verify needs the same server secret but no stored state, and parses
 * the payload only once the seal matches.
 */
#include "backend/sign_in_tokens.h"

#include "platform/json_record.h"

namespace lumen::backend {
namespace {

constexpr std::string_view kPrefix = "v1.";
constexpr std::string_view kPurpose = "sign-in";

int64_t Seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

SignInTokens::SignInTokens(const Keyring& keyring, std::chrono::seconds lifetime)
    : keyring_(keyring), lifetime_(lifetime) {}

// Returns an empty string when the kind or id is not UTF-8, so callers must check before using the
// token.
std::string SignInTokens::Issue(std::string_view kind, std::string_view externalId,
                                std::chrono::system_clock::time_point now) const {
    Json payload = Json::object();
    payload["k"] = std::string(kind);
    payload["i"] = std::string(externalId);
    payload["n"] = Keyring::NewNonce();
    payload["e"] = Seconds(now + lifetime_);
    std::string text;
    try {
        text = payload.dump();
    } catch (const nlohmann::json::type_error&) {
        // Not UTF-8 text: written with replacement characters it would name another id.
        return {};
    }
    std::string body = std::string(kPrefix) + Keyring::Base64UrlEncode(text);
    return body + "." + keyring_.Seal(kPurpose, body);
}

std::optional<SignInIdentity> SignInTokens::Verify(std::string_view token,
                                                   std::chrono::system_clock::time_point now) const {
    if (token.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    // The prefix holds a dot and the seal none, so the last dot splits body from seal. In "v1.abc"
    // that dot is at 2, inside the prefix, and the token is refused; the substr past the prefix
    // below would otherwise throw.
    size_t dot = token.rfind('.');
    if (dot == std::string_view::npos || dot < kPrefix.size()) return std::nullopt;
    std::string_view body = token.substr(0, dot);
    std::string_view seal = token.substr(dot + 1);
    if (!Keyring::SameText(seal, keyring_.Seal(kPurpose, body))) return std::nullopt;

    auto decoded = Keyring::Base64UrlDecode(body.substr(kPrefix.size()));
    if (!decoded) return std::nullopt;
    auto payload = ParseJson(*decoded);
    if (!payload || !payload->is_object()) return std::nullopt;
    SignInIdentity identity;
    try {
        identity.kind = payload->at("k").get<std::string>();
        identity.externalId = payload->at("i").get<std::string>();
        identity.nonce = payload->at("n").get<std::string>();
        identity.expiresAt = payload->at("e").get<int64_t>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // Expiry is in whole seconds, rounded down: issued at 100.9 s with a 10 s lifetime, a token
    // holds 110 and is refused from 110.0 on.
    if (Seconds(now) >= identity.expiresAt) return std::nullopt;
    return identity;
}

}  // namespace lumen::backend
