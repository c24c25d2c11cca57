#include "loopback_game_server.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "server/account_requests.h"
#include "server/link_manager.h"
#include "server/server_data_owner.h"
#include "server/server_environment.h"

namespace lumen::test {

LoopbackGameServer::LoopbackGameServer(StoryHarness& harness, StoryServer* storyServerIn)
    : owner(harness.data), h_(harness), installed_(storyServerIn ? storyServerIn : &storyServer) {}

void LoopbackGameServer::Connect() {
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    http = std::make_shared<CurlHttpClient>(h_.app.GetEngine().Queue());
    ServerEnvironment::InstallHttpClient(http);
    ServerEnvironment::SetClientWord(lumen::testing::BackendProcess::kClientWord);
    credentials = std::make_shared<MemoryAccountCredentials>();
    AccountCredentials::Install(credentials);
    LinkManager::serverLink = backend.BaseUrl();
    ServerDataOwner::Install(&owner);
    StoryRuntime::InstallServer(installed_);
    h_.env->server = &requests;
    const std::string uid = NewRequest<RegisterUser>(false)->SendWebRequestHttpClient();
    credentials->SetUid(std::atoi(uid.c_str()));
    ASSERT_GT(credentials->Uid(), 0) << uid;
}

void LoopbackGameServer::Fetch() {
    const int before = owner.fetches;
    requests.FetchGameServer();
    ASSERT_TRUE(h_.StepUntil([&] { return owner.fetches > before; }, 10.0, 0.05));
}

LoopbackGameServer::~LoopbackGameServer() {
    h_.app.Scenes().UnloadAll();
    StoryRuntime::UninstallServer(installed_);
    ServerDataOwner::Uninstall(&owner);
    ServerEnvironment::Reset();
    LinkManager::serverLink.clear();
    backend.Stop();
}

}  // namespace lumen::test
