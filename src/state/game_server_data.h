// The account's currencies and everything bought or earned. The game server owns it: the
// client only reads it and replaces it whole after every earning or spending.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

/// Extra save slots bought for one story.
struct StorySlotsInfo {
    std::string storyTAG;
    int32_t slotsCount = 0;
};

struct GameServerData {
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
    std::vector<StorySlotsInfo> storySlotsInfo;
    int32_t syncVersion = 0;

    /// The record a new account is registered with: 100 coins and 3 tickets.
    static GameServerData ForNewAccount();

    /// Extra slots dedicated to the story; 0 without an entry.
    int32_t GetStorySlotCountDedicated(std::string_view storyTag) const;
    /// Dedicated slots plus the shared ones (the slot every story has is not counted).
    int32_t GetStorySlotCount(std::string_view storyTag) const;
    /// Held with its reward taken, or unlocked and waiting for its reward.
    bool HasAchievement(int32_t ID) const;
    bool HasCosmetic(std::string_view path) const;
};

LUMEN_RECORD(StorySlotsInfo, storyTAG, slotsCount)
LUMEN_RECORD(GameServerData, moneyOnAccount, ticketsOnAccount, paidChoicesMade, achievements, proposedAchievements,
             promocodes, passKeywords, ownedCosmetics, dailyRewardDay, dailyRewardsLastClaimedDay, sharedSlotsCount,
             storySlotsInfo, syncVersion)

}  // namespace lumen
