// The promotion and profile catalogues start-up downloads, as plain records: the daily-reward
// tiers ("promo/daily_reward.json"), the newcomer promo's days ("promo/newcomer.json") and the
// profile elements and achievements ("profile/profile.json").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

/// One range of days of the daily reward and the coins of a claim in it.
struct Tier {
    int32_t firstDay = 0;
    int32_t lastDay = 0;
    int32_t reward = 0;
};

struct DailyRewardModel {
    std::vector<Tier> tiers;
};

/// One day of the newcomer promo: its task and its reward.
struct NewComerPromoDayModel {
    int32_t day = 0;
    std::string type;
    std::string description;
    int32_t maxTaskProgress = 0;
    int32_t ticketReward = 0;
    int32_t goldReward = 0;
};

struct NewComerPromoModel {
    std::vector<NewComerPromoDayModel> days;
};

/// A profile icon, border or ticket background.
struct ProfileElement {
    std::string showName;
    std::string path;
    std::string UnlockDescription;
    int32_t CoinCost = -1;
    int32_t AchievementToUnlock = -1;
};

struct Achievement {
    int32_t AchievementId = 0;
    std::string Name;
    std::string Description;
    int32_t Quality = 0;
    std::string IconPath;
    int32_t ProgressMax = 0;
    int32_t CostOfReward = 0;
    int32_t HideState = 0;
    int32_t ProgressCurrent = 0;
};

struct AchievementsData {
    std::string Category;
    std::vector<Achievement> Achievements;
};

struct UserProfileModel {
    std::vector<ProfileElement> Icons;
    std::vector<ProfileElement> Borders;
    std::vector<ProfileElement> Tickets;
    std::vector<AchievementsData> UserAchievements;
};

LUMEN_RECORD(Tier, firstDay, lastDay, reward)
LUMEN_RECORD(DailyRewardModel, tiers)
LUMEN_RECORD(NewComerPromoDayModel, day, type, description, maxTaskProgress, ticketReward, goldReward)
LUMEN_RECORD(NewComerPromoModel, days)
LUMEN_RECORD(ProfileElement, showName, path, UnlockDescription, CoinCost, AchievementToUnlock)
LUMEN_RECORD(Achievement, AchievementId, Name, Description, Quality, IconPath, ProgressMax, CostOfReward, HideState,
             ProgressCurrent)
LUMEN_RECORD(AchievementsData, Category, Achievements)
LUMEN_RECORD(UserProfileModel, Icons, Borders, Tickets, UserAchievements)

}  // namespace lumen
