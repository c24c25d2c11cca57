// The story engine's server answered locally: achievements are granted at once into the local
// player data, prices come from a table. For tools and tests that play without the game server.
#pragma once

#include <map>

#include "gameplay/local_player_data.h"
#include "gameplay/scene_server.h"
#include "story/story_runtime.h"

namespace lumen {

class LocalStoryServer : public StoryServer, public ISceneServer {
public:
    /// Installs itself as the story engine's server while it lives.
    /// The story engine's server for as long as it lives.
    explicit LocalStoryServer(LocalPlayerData& data) : data_(data) {}

    /// Prices of paid options by their number; others cost nothing.
    std::map<int32_t, int32_t> prices;

    // StoryServer
    void GetAchievement(int32_t achivID, bool earnProposition, bool directEarn,
                        std::function<void(bool success)> onDone) override;
    void FetchGameServer() override {}
    void FetchChoicePrice(int32_t choiceId, std::function<void(const std::string& answer)> onSuccess) override;

    // ISceneServer
    void MakeChoice(int32_t pricedID, RequestCallbacks callbacks) override;
    void MakeTicket(RequestCallbacks callbacks) override;
    void FetchGameServer(std::function<void()> onDone) override;

private:
    LocalPlayerData& data_;
    StoryRuntime::ServerInstallation runtime_{static_cast<StoryServer&>(*this)};
};

}  // namespace lumen
