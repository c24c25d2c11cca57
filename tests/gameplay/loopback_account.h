// A newly registered account on the real game server on loopback, for the requests a scene
// sends: the HTTP client on the app's main-thread queue, the client word, the server link and
// the account's credentials, all put back when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/curl/curl_http_client.h"
#include "platform/headless/headless_app.h"
#include "server/account_credentials.h"

namespace lumen::test {

class LoopbackAccount {
public:
    LoopbackAccount(HeadlessApp& app, const std::string& baseUrl);
    ~LoopbackAccount();
    LoopbackAccount(const LoopbackAccount&) = delete;
    LoopbackAccount& operator=(const LoopbackAccount&) = delete;

    /// The account number the server gave; 0 or less when the registration failed.
    int32_t uid() const { return credentials->Uid(); }
    /// The registration's answer, for a failure's message.
    std::string answer;

    std::shared_ptr<CurlHttpClient> http;
    std::shared_ptr<MemoryAccountCredentials> credentials;
};

}  // namespace lumen::test
