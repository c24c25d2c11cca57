#include "loopback_game_server.h"

#include <gtest/gtest.h>

#include "server/server_data_owner.h"

namespace lumen::test {

LoopbackGameServer::LoopbackGameServer(StoryHarness& harness, StoryServer* storyServerIn)
    : owner(harness.data), h_(harness), installed_(storyServerIn ? storyServerIn : &storyServer) {}

void LoopbackGameServer::Connect() {
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    ownerInstalled_.emplace(owner);
    storyServerInstalled_.emplace(*installed_);
    h_.env->server = &requests;
    account = std::make_unique<LoopbackAccount>(h_.app, backend.BaseUrl());
    h_.http = account->http;  // the harness steps once the answers are in
    ASSERT_GT(account->uid(), 0) << account->answer;
}

void LoopbackGameServer::Fetch() {
    const int before = owner.fetches;
    requests.FetchGameServer();
    ASSERT_TRUE(h_.StepUntil([&] { return owner.fetches > before; }, 10.0, 0.05));
}

LoopbackGameServer::~LoopbackGameServer() {
    h_.app.Scenes().UnloadAll();
    storyServerInstalled_.reset();
    ownerInstalled_.reset();
    // The client's open connections go first: the server waits for them before it ends.
    h_.http.reset();
    account.reset();
    backend.Stop();
}

}  // namespace lumen::test
