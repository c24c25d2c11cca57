/*
 * Answers the story scene's questions about the player by forwarding them to the UserDataManager
 * singleton, which is looked up afresh inside each call and never stored here. Without an owner,
 * record pointers come back null, the error count is zero and changes are dropped silently. Menu
 * data and achievements take another path: they come from the two callables given to the
 * constructor.
 */
#include "gameplay/owner_player_data.h"

#include "account/user_data_manager.h"

namespace lumen {

OwnerPlayerData::OwnerPlayerData(std::function<const MenuData*()> menu,
                                 std::function<std::optional<AchievementCard>(int32_t)> findAchievement)
    : menu_(std::move(menu)), findAchievement_(std::move(findAchievement)) {}

UserDataManager* OwnerPlayerData::Owner() { return UserDataManager::singleton; }

const GameServerData* OwnerPlayerData::ServerData() const {
    UserDataManager* owner = Owner();
    // Points into the owner itself, not at a copy, so a caller must ask again rather than keep the
    // pointer past the owner's replacement.
    return owner ? &owner->gameServerData : nullptr;
}

GameClientData* OwnerPlayerData::Client() {
    UserDataManager* owner = Owner();
    return owner ? &owner->gameClientData : nullptr;
}

// Calling an empty std::function throws, so the test comes first; an empty one reads as "menu not
// loaded".
const MenuData* OwnerPlayerData::Menu() const { return menu_ ? menu_() : nullptr; }

int32_t OwnerPlayerData::ConnectionErrorsCount() const {
    UserDataManager* owner = Owner();
    return owner ? owner->connectionErrorsCount : 0;
}

void OwnerPlayerData::SetLastVisitedScene(std::string sceneName) {
    if (UserDataManager* owner = Owner()) owner->lastVisitedScene = std::move(sceneName);
}

std::string OwnerPlayerData::LastVisitedScene() const {
    UserDataManager* owner = Owner();
    // The same answer as the interface's default, so callers see one fallback whether or not an
    // owner exists.
    return owner ? owner->lastVisitedScene : std::string("Menu");
}

ProfilePublicData* OwnerPlayerData::ProfilePublic() {
    UserDataManager* owner = Owner();
    return owner ? &owner->profilePublicData : nullptr;
}

SaveFile* OwnerPlayerData::GetCurrentEpisodeSaveFile(const std::string& storyTag) {
    UserDataManager* owner = Owner();
    return owner ? owner->GetCurrentEpisodeSaveFile(storyTag) : nullptr;
}

SaveFile* OwnerPlayerData::GetPreviousEpisodeSaveFile(const std::string& storyTag) {
    UserDataManager* owner = Owner();
    return owner ? owner->GetPreviousEpisodeSaveFile(storyTag) : nullptr;
}

void OwnerPlayerData::EnterSave(const std::string& storyTag) {
    if (UserDataManager* owner = Owner()) owner->EnterSave(storyTag);
}

void OwnerPlayerData::NextEpisode(const std::string& storyTag, const std::string& episodeName) {
    if (UserDataManager* owner = Owner()) owner->NextEpisode(storyTag, episodeName);
}

void OwnerPlayerData::SwitchEpisodeInto(const std::string& storyTag, int32_t season, int32_t episode) {
    if (UserDataManager* owner = Owner()) owner->SwitchEpisodeInto(storyTag, season, episode);
}

void OwnerPlayerData::NewComerPromoReceiveCompletion(const std::string& type) {
    if (UserDataManager* owner = Owner()) owner->NewComerPromoReceiveCompletion(type);
}

void OwnerPlayerData::UpdateGameClient() {
    if (UserDataManager* owner = Owner()) owner->UpdateGameClient();
}

std::optional<AchievementCard> OwnerPlayerData::FindAchievement(int32_t achievementId) const {
    // With no catalogue lookup given, an achievement is simply not found.
    return findAchievement_ ? findAchievement_(achievementId) : std::nullopt;
}

}  // namespace lumen
