#include "loopback_game_server.h"

#include <gtest/gtest.h>

#include "server/server_data_owner.h"

namespace lumen::test {

LoopbackGameServer::LoopbackGameServer(StoryHarness& harness, StoryServer* storyServerIn)
    : owner(harness.data), h_(harness), installed_(storyServerIn ? storyServerIn : &storyServer) {}

void LoopbackGameServer::Connect() {
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    ServerDataOwner::Install(&owner);
    StoryRuntime::InstallServer(installed_);
    h_.env->server = &requests;
    account = std::make_unique<LoopbackAccount>(h_.app, backend.BaseUrl());
    ASSERT_GT(account->uid(), 0) << account->answer;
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
    account.reset();
    backend.Stop();
}

}  // namespace lumen::test
