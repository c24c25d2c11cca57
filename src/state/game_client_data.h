// The player's progress as the client keeps it: the content of the local user data file.
// Operations here change the record only; the player-data owner writes the file after them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"
#include "state/save_file.h"
#include "state/user_save_data.h"

namespace lumen {

/// Per story, the slot it plays from.
struct StoryMetaInfo {
    std::string storyTAG;
    int32_t selectedSlot = 0;
};

/// One newcomer-promo task of one promo day.
struct NewComerPromoQuest {
    int32_t day = 0;
    std::string type;
    int32_t progress = 0;
    int32_t collected = 0;
};

struct GameClientData {
    std::vector<StoryMetaInfo> storyMetaInfos;
    std::vector<UserSaveData> savesIds;
    std::vector<std::string> likedStories;
    int32_t availableAds = 3;
    int32_t totalAdsWatched = 0;
    std::string adRecoveryTime;
    std::string lastSaveDate;
    int32_t syncVersion = 0;
    std::vector<NewComerPromoQuest> NewComerPromoProgress;
    std::vector<SaveFile> savesData;  // snapshot store of an older layout

    /// The story's entry, appended (selected slot 0) when there is none. The reference is
    /// good until the next entry is appended.
    StoryMetaInfo& GetStoryMetaInfo(std::string_view storyTag);

    /// The slot, brought to the current layout by the legacy slot transfer; created
    /// ("Default", today, one not-started "S1E1" snapshot) when the story has no such slot.
    /// The reference is good until the next slot is appended.
    UserSaveData& GetUserSaveData(std::string_view Tag, int32_t slotID);

    /// The slot the story plays from: GetUserSaveData(Tag, GetStoryMetaInfo(Tag).selectedSlot).
    UserSaveData& CurrentSlot(std::string_view Tag);

    /// Whether the player finished a first episode in some slot of some story.
    bool PlayedOneEpisode() const;

    void NewComerPromoStartNewQuest(int32_t day, std::string type);
    /// Marks the day's first quest collected; false when the day has no quest.
    bool NewComerPromoFinishQuest(int32_t day);
    /// The day's first quest, or nullptr.
    NewComerPromoQuest* NewComerPromoGetQuest(int32_t day);
    /// One more completion for every quest of that type; false when there are no quests at all
    /// (then nothing needs writing).
    bool NewComerPromoReceiveCompletion(std::string_view type);
};

LUMEN_RECORD(StoryMetaInfo, storyTAG, selectedSlot)
LUMEN_RECORD(NewComerPromoQuest, day, type, progress, collected)
LUMEN_RECORD(GameClientData, storyMetaInfos, savesIds, likedStories, availableAds, totalAdsWatched, adRecoveryTime,
             lastSaveDate, syncVersion, NewComerPromoProgress, savesData)

}  // namespace lumen
