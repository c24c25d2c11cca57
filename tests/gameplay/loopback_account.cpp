/*
 * Puts the HTTP client, client word and server link in place, in that order, and only then
 * registers the account.
 */
#include "loopback_account.h"

#include <cstdlib>

#include "backend_process.h"
#include "server/account_requests.h"
#include "server/link_manager.h"

namespace lumen::test {

LoopbackAccount::LoopbackAccount(HeadlessApp& app, const std::string& baseUrl) {
    curl = std::make_shared<CurlHttpClient>(app.GetEngine().Queue());
    http = std::make_shared<testing::CountingHttpClient>(curl);
    environment_.emplace(http, lumen::testing::BackendProcess::kClientWord);
    LinkManager::serverLink = baseUrl;
    answer = NewRequest<RegisterUser>(false)->SendWebRequestHttpClient();
    // An answer that does not start with a number becomes 0, which uid() counts as failed.
    credentials->SetUid(std::atoi(answer.c_str()));
}

LoopbackAccount::~LoopbackAccount() { LinkManager::serverLink.clear(); }

}  // namespace lumen::test
