// What a story scene needs from the player-data owner: the records, the slot operations and
// the counters. The program adapts its owner to this; tools and tests use a local one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/menu_data.h"
#include "state/profile_public_data.h"
#include "state/save_file.h"

namespace lumen {

/// An achievement of the profile catalogue as the proposal card shows it.
struct AchievementCard {
    int32_t AchievementId = 0;
    /// Localization key of the name.
    std::string Name;
    /// Picture name of the icon, without folder and extension.
    std::string IconPath;
};

class IScenePlayerData {
public:
    virtual ~IScenePlayerData() = default;

    /// None while no server data are loaded.
    virtual const GameServerData* ServerData() const = 0;
    virtual GameClientData* Client() = 0;
    /// None when the menu data have not been loaded.
    virtual const MenuData* Menu() const = 0;
    virtual int32_t ConnectionErrorsCount() const = 0;
    virtual void SetLastVisitedScene(std::string sceneName) = 0;
    /// The scene last left ("Menu" when the menu was the last to open).
    virtual std::string LastVisitedScene() const { return "Menu"; }
    /// The public profile, changed in place (saved cut-scenes); none without player data.
    virtual ProfilePublicData* ProfilePublic() { return nullptr; }

    /// The last snapshot of the story's current slot, or none.
    virtual SaveFile* GetCurrentEpisodeSaveFile(const std::string& storyTag) = 0;
    /// The snapshot before the last one; the only one when the slot holds one.
    virtual SaveFile* GetPreviousEpisodeSaveFile(const std::string& storyTag) = 0;
    virtual void EnterSave(const std::string& storyTag) = 0;
    virtual void NextEpisode(const std::string& storyTag, const std::string& episodeName) = 0;
    virtual void SwitchEpisodeInto(const std::string& storyTag, int32_t season, int32_t episode) = 0;
    /// One more completion of the newcomer quests of that type, then the file is written.
    virtual void NewComerPromoReceiveCompletion(const std::string& type) = 0;
    /// Writes the client data to the local user data file.
    virtual void UpdateGameClient() = 0;

    /// The first achievement of every group of the profile catalogue with that id.
    virtual std::optional<AchievementCard> FindAchievement(int32_t achievementId) const = 0;
};

}  // namespace lumen
