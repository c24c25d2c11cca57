// The game server's view of one account, in the JSON form the client reads (gameServerData.php).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace lumen::backend {

struct StorySlots {
    std::string storyTAG;
    int32_t slotsCount = 0;
};
LUMEN_RECORD(StorySlots, storyTAG, slotsCount)

/// Same keys, same order as the client's GameServerData.
struct AccountServerData {
    int32_t moneyOnAccount = 0;
    int32_t ticketsOnAccount = 0;
    std::vector<int32_t> paidChoicesMade;
    std::vector<int32_t> achievements;
    std::vector<int32_t> proposedAchievements;
    std::vector<std::string> promocodes;
    std::vector<std::string> passKeywords;
    std::vector<std::string> ownedCosmetics;
    int32_t dailyRewardDay = 0;
    std::string dailyRewardsLastClaimedDay;
    int32_t sharedSlotsCount = 0;
    std::vector<StorySlots> storySlotsInfo;
    int32_t syncVersion = 0;
};
LUMEN_RECORD(AccountServerData, moneyOnAccount, ticketsOnAccount, paidChoicesMade, achievements, proposedAchievements,
             promocodes, passKeywords, ownedCosmetics, dailyRewardDay, dailyRewardsLastClaimedDay, sharedSlotsCount,
             storySlotsInfo, syncVersion)

}  // namespace lumen::backend
