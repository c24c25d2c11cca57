// Player data kept in memory (and optionally in a file): the story scene's player data for
// tools and tests that play without the game server.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "gameplay/scene_player_data.h"
#include "state/player_data_access.h"
#include "story/story_runtime.h"

namespace lumen {

class LocalPlayerData : public IScenePlayerData, public PlayerDataAccess, public StoryPlayerData {
public:
    GameClientData clientData;
    GameServerData serverData = GameServerData::ForNewAccount();
    MenuData menuData;
    bool hasServerData = true;
    bool hasMenuData = true;
    int32_t connectionErrorsCount = 0;
    std::string lastVisitedScene = "Menu";
    ProfilePublicData profilePublic;
    bool hasProfilePublic = true;
    std::map<int32_t, AchievementCard> achievements;
    /// Called after every write of the client data (a tool may store it); counts the writes.
    std::function<void(const GameClientData&)> onWrite;
    int32_t writeCount = 0;

    /// Installs itself as the story state's and the story engine's player data while it lives.
    /// The state's player data and the story engine's for as long as it lives.
    LocalPlayerData() = default;

    // IScenePlayerData
    const GameServerData* ServerData() const override { return hasServerData ? &serverData : nullptr; }
    GameClientData* Client() override { return &clientData; }
    const MenuData* Menu() const override { return hasMenuData ? &menuData : nullptr; }
    int32_t ConnectionErrorsCount() const override { return connectionErrorsCount; }
    void SetLastVisitedScene(std::string sceneName) override { lastVisitedScene = std::move(sceneName); }
    std::string LastVisitedScene() const override { return lastVisitedScene; }
    ProfilePublicData* ProfilePublic() override { return hasProfilePublic ? &profilePublic : nullptr; }
    SaveFile* GetCurrentEpisodeSaveFile(const std::string& storyTag) override;
    SaveFile* GetPreviousEpisodeSaveFile(const std::string& storyTag) override;
    void EnterSave(const std::string& storyTag) override;
    void NextEpisode(const std::string& storyTag, const std::string& episodeName) override;
    void SwitchEpisodeInto(const std::string& storyTag, int32_t season, int32_t episode) override;
    void NewComerPromoReceiveCompletion(const std::string& type) override;
    void UpdateGameClient() override;
    std::optional<AchievementCard> FindAchievement(int32_t achievementId) const override;

    // PlayerDataAccess
    GameClientData& ClientData() override { return clientData; }

    // StoryPlayerData
    bool HasPaidChoice(int32_t pricedID) const override;

    /// The story's selected slot (made when missing).
    UserSaveData& CurrentSlot(const std::string& storyTag);

private:
    PlayerDataAccess::Installation access_{static_cast<PlayerDataAccess&>(*this)};
    StoryRuntime::PlayerDataInstallation runtime_{static_cast<StoryPlayerData&>(*this)};
};

}  // namespace lumen
