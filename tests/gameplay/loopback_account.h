// A newly registered account on the real game server on loopback, for the requests a scene
// sends: the HTTP client on the app's main-thread queue (counted, so a harness can wait for its
// answers), the client word, the server link and the account's credentials, installed while it
// lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "counting_http_client.h"
#include "platform/curl/curl_http_client.h"
#include "platform/headless/headless_app.h"
#include "server/account_credentials.h"
#include "server/server_environment.h"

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

    std::shared_ptr<CurlHttpClient> curl;
    std::shared_ptr<testing::CountingHttpClient> http;
    std::shared_ptr<MemoryAccountCredentials> credentials = std::make_shared<MemoryAccountCredentials>();

private:
    std::optional<ServerEnvironment::Installation> environment_;
    AccountCredentials::Installation credentialsInstalled_{credentials};
};

}  // namespace lumen::test
