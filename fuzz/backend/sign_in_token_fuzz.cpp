// Any text as a sign-in token, as URL-safe Base64 and as an outside account id. A token is
// taken only with the exact seal of its body and before its expiry; every UTF-8 id a sign-in
// page is given makes a token that verifies to that id and expires on time, any other id none;
// Base64 round trips.
#include <chrono>
#include <cstdint>
#include <string>

#include "backend/keyring.h"
#include "backend/sign_in_tokens.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    using namespace lumen::backend;
    using namespace std::chrono_literals;
    static const Keyring keyring("fuzz-secret");
    static const SignInTokens tokens(keyring, 600s);
    const auto now = std::chrono::system_clock::time_point(1715990340s);
    const std::string_view text = fuzz::Text(data, size);

    if (auto identity = tokens.Verify(text, now)) {
        const size_t dot = text.rfind('.');
        fuzz::Expect(
            dot != std::string_view::npos && text.substr(dot + 1) == keyring.Seal("sign-in", text.substr(0, dot)),
            "a token was taken without the exact seal of its body");
        fuzz::Expect(
            identity->expiresAt > std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count(),
            "an expired token was taken");
    }

    const std::string encoded = Keyring::Base64UrlEncode(text);
    fuzz::Expect(encoded.find_first_of("+/=") == std::string::npos, "URL-safe Base64 with a character of the other");
    fuzz::Expect(Keyring::Base64UrlDecode(encoded) == std::string(text), "URL-safe Base64 does not decode back");
    if (auto decoded = Keyring::Base64UrlDecode(text)) {
        fuzz::Expect(Keyring::Base64UrlDecode(Keyring::Base64UrlEncode(*decoded)) == *decoded,
                     "decoded bytes do not survive another round");
    }

    // The text as the id a sign-in page was given: UTF-8 text gets a token, anything else none.
    bool utf8 = true;
    try {
        (void)Json(std::string(text)).dump();
    } catch (const nlohmann::json::type_error&) {
        utf8 = false;
    }
    for (const char* kind : {"vk", "gplay"}) {
        const std::string token = tokens.Issue(kind, text, now);
        fuzz::Expect(token.empty() == !utf8, utf8 ? "no token for a UTF-8 id" : "a token for an id that is no text");
        if (token.empty()) continue;
        auto identity = tokens.Verify(token, now + 599s);
        fuzz::Expect(identity && identity->kind == kind && identity->externalId == text,
                     "an issued token does not verify to its id");
        fuzz::Expect(!tokens.Verify(token, now + 600s), "a token outlived its lifetime");
        fuzz::Expect(!tokens.Verify(token + "x", now), "a token with a changed seal was taken");
    }
    return 0;
}
