// The achievements the client counts itself (days of the daily reward, paid choices, ads
// watched, cut-scenes saved, achievements held, a finished episode, a linked sign-in, extra
// slots): their progress from the player's records, and the proposal to the game server once
// one is complete. Checked when the menu opens and whenever it changes tabs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "state/promo_records.h"

namespace lumen {

class UserDataManager;

/// The ids the client grants (values of `AchievementId`).
enum class SpecialAchievementID : int32_t {
    DAYS_REWARD_BRONZE = 1011,
    DAYS_REWARD_SILVER = 1012,
    DAYS_REWARD_GOLD = 1013,
    DAYS_REWARD_PLATINUM = 1014,
    MAKE_PAID_CHOICE_BRONZE = 1015,
    MAKE_PAID_CHOICE_SILVER = 1016,
    MAKE_PAID_CHOICE_GOLD = 1017,
    WATCH_AD_BRONZE = 1018,
    WATCH_AD_SILVER = 1019,
    WATCH_AD_GOLD = 1020,
    WATCH_AD_PLATINUM = 1021,
    SAVE_CUTSCENE_BRONZE = 1022,
    SAVE_CUTSCENE_SILVER = 1023,
    SAVE_CUTSCENE_GOLD = 1024,
    GET_MOST_ACHIEVEMENTS = 1025,
    FINISH_ONE_EPISODE = 1026,
    ADD_ACCOUNT_FOREIGN = 1028,
    HAVE_SLOT_FOR_EACH_STORY = 1029,
};

class SpecialAchivements {
public:
    /// Sends the proposal of an achievement; `done` runs on its answer with whether the server
    /// took it. The default sends GetAchievement as a proposal, then the fetch of the server
    /// data.
    using Proposer = std::function<void(int32_t id, std::function<void(bool taken)> done)>;

    explicit SpecialAchivements(Proposer proposer = {});

    /// Every achievement of the catalogue: UpdateAchievement.
    void Enrich(UserProfileModel& model, const UserDataManager& owner);
    /// Fills the progress of a special achievement from the records (others are left as they
    /// are), then TryGetAchivement.
    void UpdateAchievement(Achievement& a, const UserDataManager& owner);
    /// Proposes a complete achievement the server data do not hold yet, once: while its
    /// proposal is on its way or after the server took it, it is not sent again (a refused
    /// one may go again at the next check).
    void TryGetAchivement(const Achievement& a, const UserDataManager& owner);

    /// Proposals sent so far.
    int32_t ProposalsSent() const { return proposalsSent_; }

private:
    Proposer proposer_;
    std::set<int32_t> sent_;
    int32_t proposalsSent_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
