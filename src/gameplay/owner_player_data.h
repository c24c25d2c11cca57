// The story scene's player data in the program: the player-data owner in charge (looked up at
// every call, since a full reload replaces it), the menu data and the profile's achievements.
#pragma once

#include <functional>
#include <optional>

#include "gameplay/scene_player_data.h"

namespace lumen {

class UserDataManager;

class OwnerPlayerData : public IScenePlayerData {
public:
    /// `menu` gives the start-up manager's menu data; `findAchievement` looks an id up in the
    /// profile catalogue. Either may be empty.
    OwnerPlayerData(std::function<const MenuData*()> menu,
                    std::function<std::optional<AchievementCard>(int32_t)> findAchievement);

    const GameServerData* ServerData() const override;
    GameClientData* Client() override;
    const MenuData* Menu() const override;
    int32_t ConnectionErrorsCount() const override;
    void SetLastVisitedScene(std::string sceneName) override;
    std::string LastVisitedScene() const override;
    ProfilePublicData* ProfilePublic() override;
    SaveFile* GetCurrentEpisodeSaveFile(const std::string& storyTag) override;
    SaveFile* GetPreviousEpisodeSaveFile(const std::string& storyTag) override;
    void EnterSave(const std::string& storyTag) override;
    void NextEpisode(const std::string& storyTag, const std::string& episodeName) override;
    void SwitchEpisodeInto(const std::string& storyTag, int32_t season, int32_t episode) override;
    void NewComerPromoReceiveCompletion(const std::string& type) override;
    void UpdateGameClient() override;
    std::optional<AchievementCard> FindAchievement(int32_t achievementId) const override;

private:
    static UserDataManager* Owner();

    std::function<const MenuData*()> menu_;
    std::function<std::optional<AchievementCard>(int32_t)> findAchievement_;
};

}  // namespace lumen
