/*
 * Keeps each story's progress as a growing list of save snapshots, the last being the one in play.
 * Entering an episode appends a copy of the last snapshot, moving on relabels the last one in
 * place, and restarting cuts the list back before entering again. Writes pass through
 * UpdateGameClient, which stamps the data and hands it to the optional onWrite callback.
 */
#include "gameplay/local_player_data.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "server/logs_manager.h"
#include "state/time_text.h"

namespace lumen {

bool LocalPlayerData::HasPaidChoice(int32_t pricedID) const {
    if (!hasServerData) return false;
    return std::find(serverData.paidChoicesMade.begin(), serverData.paidChoicesMade.end(), pricedID) !=
           serverData.paidChoicesMade.end();
}

UserSaveData& LocalPlayerData::CurrentSlot(const std::string& storyTag) { return clientData.CurrentSlot(storyTag); }

SaveFile* LocalPlayerData::GetCurrentEpisodeSaveFile(const std::string& storyTag) {
    return CurrentSlot(storyTag).CurrentSave();
}

// With a single snapshot this returns that same one, so the result may equal the current save. The
// pointer goes into the vector and can dangle once EnterSave appends.
SaveFile* LocalPlayerData::GetPreviousEpisodeSaveFile(const std::string& storyTag) {
    auto& saves = CurrentSlot(storyTag).savesData;
    if (saves.empty()) return nullptr;
    return saves.size() >= 2 ? &saves[saves.size() - 2] : &saves.back();
}

void LocalPlayerData::EnterSave(const std::string& storyTag) {
    UserSaveData& slot = CurrentSlot(storyTag);
    if (slot.savesData.empty()) return;
    SaveFile copy = slot.savesData.back().DeepCopy();
    copy.hasStartedEpisode = 1;
    copy.hasEndedEpisode = 0;
    // Read before the move below, which may leave copy's name empty.
    const std::string episode = copy.episodeName;
    slot.savesData.push_back(std::move(copy));
    UpdateGameClient();
    Json data = Json::object();
    data["storyTag"] = storyTag;
    data["currentEpisode"] = episode;
    LogsManager::SendLog(LogType::EPISODE_BEGIN, data);
}

// Changes memory only; the new episode reaches onWrite with the next UpdateGameClient call.
void LocalPlayerData::NextEpisode(const std::string& storyTag, const std::string& episodeName) {
    SaveFile* save = GetCurrentEpisodeSaveFile(storyTag);
    if (!save) return;
    save->episodeName = episodeName;
    save->currentFrame = 0;
    save->hasStartedEpisode = 0;
    save->hasEndedEpisode = 0;
}

void LocalPlayerData::SwitchEpisodeInto(const std::string& storyTag, int32_t season, int32_t episode) {
    const std::string tag = "S" + std::to_string(season) + "E" + std::to_string(episode);
    UserSaveData& slot = CurrentSlot(storyTag);
    Json data = Json::object();
    data["storyTag"] = storyTag;
    data["currentEpisode"] = slot.CurrentSave() ? slot.CurrentSave()->episodeName : std::string();
    data["episodeToReset"] = tag;
    // Sent before the list is cut, so currentEpisode still names the episode being left.
    LogsManager::SendLog(LogType::EPISODE_RESTART, data);
    // Back to the first snapshot of that episode, then enter it again.
    for (size_t i = 0; i < slot.savesData.size(); ++i) {
        if (slot.savesData[i].episodeName == tag) {
            // With S1E1, S1E1, S1E2 and a restart into S1E1, the match at i = 0 leaves one
            // snapshot, and EnterSave then makes it two.
            slot.savesData.resize(i + 1);
            EnterSave(storyTag);
            return;
        }
    }
    DebugLog::Warning("No save file for episode " + tag);
}

void LocalPlayerData::NewComerPromoReceiveCompletion(const std::string& type) {
    if (clientData.NewComerPromoReceiveCompletion(type)) UpdateGameClient();
}

void LocalPlayerData::UpdateGameClient() {
    // Stamped before the callback so that the stored data carries the new date.
    clientData.lastSaveDate = TimeText::TimeStampNow();
    ++writeCount;
    if (onWrite) onWrite(clientData);
}

std::optional<AchievementCard> LocalPlayerData::FindAchievement(int32_t achievementId) const {
    auto it = achievements.find(achievementId);
    if (it == achievements.end()) return std::nullopt;
    return it->second;
}

}  // namespace lumen
