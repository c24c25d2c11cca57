// Requests of the meta-game rewards: achievements and the daily reward.
#pragma once

#include <cstdint>

#include "server/main_web_server_promise.h"

namespace lumen {

/// "achievementsData.php" when directEarn, else "proposedAchievementsData.php"; "achivID" and
/// "action" ("propose" when _EarnProposition, else "earn"). Success logs ACHIVEMENT_UNLOCKED.
class GetAchievement : public MainWebServerPromise {
public:
    GetAchievement(int32_t _AchivID, bool _EarnProposition, bool directEarn);
    void ParseSuccess(const std::string& answer) override;
    /// The story or a mini-game has shown it as earned (or proposed).
    bool KeptUntilDelivered() const override { return true; }
    const char* ClassName() const override { return "GetAchievement"; }

    int32_t achivID = 0;
    bool proposition = false;
};

/// "dailyReward.php", "action"="fetch"; answer: "day,flag" (flag above 0: claimable now).
class FetchDailyReward : public MainWebServerPromise {
public:
    FetchDailyReward();
    const char* ClassName() const override { return "FetchDailyReward"; }
};

/// "dailyReward.php", "action"="claim".
class ClaimDailyReward : public MainWebServerPromise {
public:
    ClaimDailyReward();
    const char* ClassName() const override { return "ClaimDailyReward"; }
};

}  // namespace lumen
