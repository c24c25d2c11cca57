/*
 * Builds the starting record of a new account and answers questions about an account by linear
 * search. The total of a story's extra slots builds on its dedicated count.
 */
#include "state/game_server_data.h"

#include <algorithm>

namespace lumen {

GameServerData GameServerData::ForNewAccount() {
    GameServerData data;
    data.moneyOnAccount = 100;
    data.ticketsOnAccount = 3;
    return data;
}

int32_t GameServerData::GetStorySlotCountDedicated(std::string_view storyTag) const {
    for (const StorySlotsInfo& info : storySlotsInfo) {
        if (info.storyTAG == storyTag) return info.slotsCount;
    }
    return 0;
}

int32_t GameServerData::GetStorySlotCount(std::string_view storyTag) const {
    // With 2 dedicated and 1 shared slot the result is 3; a story without an entry gets 1.
    return GetStorySlotCountDedicated(storyTag) + sharedSlotsCount;
}

bool GameServerData::HasAchievement(int32_t ID) const {
    return std::ranges::find(achievements, ID) != achievements.end() ||
           std::ranges::find(proposedAchievements, ID) != proposedAchievements.end();
}

bool GameServerData::HasCosmetic(std::string_view path) const {
    return std::ranges::find(ownedCosmetics, path) != ownedCosmetics.end();
}

}  // namespace lumen
