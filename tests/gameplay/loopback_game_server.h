// The game server on loopback for a harness's story scene: lumen-backend, the request layer on
// real HTTP, a fresh account, the scene's player data kept in step with the server's answers,
// and the story engine's server requests sent for real.
#pragma once

#include <memory>

#include "backend_process.h"
#include "gameplay/game_server_requests.h"
#include "platform/curl/curl_http_client.h"
#include "server/account_credentials.h"
#include "server/story_server_client.h"
#include "story_harness.h"

namespace lumen::test {

class LoopbackGameServer {
public:
    /// `storyServer`: what the story engine talks to; the plain client below when none.
    explicit LoopbackGameServer(StoryHarness& harness, StoryServer* storyServer = nullptr);
    /// Unloads the harness's scenes, then takes everything out again.
    ~LoopbackGameServer();
    LoopbackGameServer(const LoopbackGameServer&) = delete;
    LoopbackGameServer& operator=(const LoopbackGameServer&) = delete;

    /// Installs the request layer and registers the account (test assertions on failure).
    void Connect();
    /// Refetches the server data and steps until it is in.
    void Fetch();

    lumen::testing::BackendProcess backend;
    std::shared_ptr<CurlHttpClient> http;
    std::shared_ptr<MemoryAccountCredentials> credentials;
    SceneOwner owner;
    StoryServerClient storyServer;
    GameServerRequests requests;

private:
    StoryHarness& h_;
    StoryServer* installed_;
};

}  // namespace lumen::test
