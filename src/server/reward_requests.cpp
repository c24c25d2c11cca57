/*
 * Builds the achievement and daily reward requests: each constructor fills the form and the
 * endpoint and marks the request to be sent on creation.
 */
#include "server/reward_requests.h"

#include "server/logs_manager.h"

namespace lumen {

GetAchievement::GetAchievement(int32_t _AchivID, bool _EarnProposition, bool directEarn)
    : achivID(_AchivID), proposition(_EarnProposition) {
    form.emplace_back("achivID", std::to_string(achivID));
    form.emplace_back("action", proposition ? "propose" : "earn");
    // The endpoint follows directEarn alone, the action follows _EarnProposition alone, so the two
    // combine freely.
    apiLink = directEarn ? "achievementsData.php" : "proposedAchievementsData.php";
    sendOnCreation = true;
}

// The log repeats what was sent: achivID 7 with _EarnProposition true logs achievement 7 and
// "propose". The answer is passed on unchanged.
void GetAchievement::ParseSuccess(const std::string& answer) {
    Json data = Json::object();
    data["achievement"] = achivID;
    data["action"] = proposition ? "propose" : "earn";
    LogsManager::SendLog(LogType::ACHIVEMENT_UNLOCKED, data);
    Success(answer);
}

FetchDailyReward::FetchDailyReward() {
    form.emplace_back("action", "fetch");
    apiLink = "dailyReward.php";
    sendOnCreation = true;
}

ClaimDailyReward::ClaimDailyReward() {
    form.emplace_back("action", "claim");
    apiLink = "dailyReward.php";
    sendOnCreation = true;
}

}  // namespace lumen
