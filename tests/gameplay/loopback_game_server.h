// The game server on loopback for a harness's story scene: lumen-backend, a fresh account on
// it (LoopbackAccount), the scene's player data kept in step with the server's answers, and the
// story engine's server requests sent for real.
#pragma once

#include <memory>
#include <optional>

#include "backend_process.h"
#include "gameplay/game_server_requests.h"
#include "loopback_account.h"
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

    /// Registers the account and installs the owner and the servers (test assertions on failure).
    void Connect();
    /// Refetches the server data and steps until it is in.
    void Fetch();

    lumen::testing::BackendProcess backend;
    std::unique_ptr<LoopbackAccount> account;
    SceneOwner owner;
    StoryServerClient storyServer;
    GameServerRequests requests;

private:
    StoryHarness& h_;
    StoryServer* installed_;
    std::optional<ServerDataOwner::Installation> ownerInstalled_;
    std::optional<StoryRuntime::ServerInstallation> storyServerInstalled_;
};

}  // namespace lumen::test
