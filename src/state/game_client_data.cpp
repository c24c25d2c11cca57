/*
 * Looks up and edits the client's progress record in memory. Story entries and slots are found by
 * linear scan and appended on a miss, so a plain lookup can grow the record. A slot request also
 * passes through the legacy slot transfer, which may rewrite the slot it is given; CurrentSlot
 * feeds the story's selected slot number into that lookup.
 */
#include "state/game_client_data.h"

#include "state/legacy_save_transfer_service.h"
#include "state/time_text.h"

namespace lumen {

StoryMetaInfo& GameClientData::GetStoryMetaInfo(std::string_view storyTag) {
    for (StoryMetaInfo& info : storyMetaInfos) {
        if (info.storyTAG == storyTag) return info;
    }
    StoryMetaInfo info;
    info.storyTAG = std::string(storyTag);
    storyMetaInfos.push_back(std::move(info));
    return storyMetaInfos.back();
}

UserSaveData& GameClientData::GetUserSaveData(std::string_view Tag, int32_t slotID) {
    UserSaveData* found = nullptr;
    for (UserSaveData& slot : savesIds) {
        if (slot.storyTAG == Tag && slot.slotID == slotID) {
            found = &slot;
            break;
        }
    }
    // A missing slot goes in as null and comes back as null, and only then is a new one built
    // below.
    if (UserSaveData* slot = LegacySaveTransferService::LegacySlotSaveDataTransfer(found, *this)) {
        return *slot;
    }
    UserSaveData slot;
    slot.storyTAG = std::string(Tag);
    slot.slotID = slotID;
    slot.slotName = "Default";
    slot.slotLastActiveDate = TimeText::Today();
    SaveFile first;
    first.episodeName = "S1E1";
    slot.savesData.push_back(std::move(first));
    savesIds.push_back(std::move(slot));
    return savesIds.back();
}

UserSaveData& GameClientData::CurrentSlot(std::string_view Tag) {
    const int32_t selected = GetStoryMetaInfo(Tag).selectedSlot;
    return GetUserSaveData(Tag, selected);
}

bool GameClientData::PlayedOneEpisode() const {
    for (const UserSaveData& slot : savesIds) {
        // A new slot starts with one snapshot, so one alone does not count. Two count only when
        // the second is S1E2; three or more count whatever their names.
        const size_t n = slot.savesData.size();
        if (n > 2) return true;
        if (n == 2 && slot.savesData[1].episodeName == "S1E2") return true;
    }
    return false;
}

void GameClientData::NewComerPromoStartNewQuest(int32_t day, std::string type) {
    NewComerPromoQuest quest;
    quest.day = day;
    quest.type = std::move(type);
    NewComerPromoProgress.push_back(std::move(quest));
}

bool GameClientData::NewComerPromoFinishQuest(int32_t day) {
    NewComerPromoQuest* quest = NewComerPromoGetQuest(day);
    if (!quest) return false;
    quest->collected = 1;
    return true;
}

NewComerPromoQuest* GameClientData::NewComerPromoGetQuest(int32_t day) {
    for (NewComerPromoQuest& quest : NewComerPromoProgress) {
        if (quest.day == day) return &quest;
    }
    return nullptr;
}

bool GameClientData::NewComerPromoReceiveCompletion(std::string_view type) {
    if (NewComerPromoProgress.empty()) return false;
    for (NewComerPromoQuest& quest : NewComerPromoProgress) {
        // Quests of the type advance on whatever day they belong to, collected or not.
        if (quest.type == type) quest.progress += 1;
    }
    return true;
}

}  // namespace lumen
