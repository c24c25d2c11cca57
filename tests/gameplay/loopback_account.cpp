#include "loopback_account.h"

#include <cstdlib>

#include "backend_process.h"
#include "server/account_requests.h"
#include "server/link_manager.h"
#include "server/server_environment.h"

namespace lumen::test {

LoopbackAccount::LoopbackAccount(HeadlessApp& app, const std::string& baseUrl) {
    http = std::make_shared<CurlHttpClient>(app.GetEngine().Queue());
    ServerEnvironment::InstallHttpClient(http);
    ServerEnvironment::SetClientWord(lumen::testing::BackendProcess::kClientWord);
    credentials = std::make_shared<MemoryAccountCredentials>();
    AccountCredentials::Install(credentials);
    LinkManager::serverLink = baseUrl;
    answer = NewRequest<RegisterUser>(false)->SendWebRequestHttpClient();
    credentials->SetUid(std::atoi(answer.c_str()));
}

LoopbackAccount::~LoopbackAccount() {
    ServerEnvironment::Reset();
    LinkManager::serverLink.clear();
}

}  // namespace lumen::test
