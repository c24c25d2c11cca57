/*
 * Recomputes the progress of the self-counted achievements from the player's records and proposes
 * complete ones to the server. Enrich walks the catalogue, UpdateAchievement picks the record by
 * achievement id, and each entry then goes to TryGetAchivement, whether or not its id is counted
 * here. sent_ keeps repeated checks from proposing twice: an id enters it before the request
 * leaves and comes out on a refusal.
 */
#include "account/counted_achievements.h"

#include <memory>

#include "account/profile_rules.h"
#include "account/user_data_manager.h"
#include "server/record_requests.h"
#include "server/reward_requests.h"

namespace lumen {
namespace {

// The flag is shared because the callbacks can outlive this call. done gets the outcome of the
// proposal, not of the fetch: false unless OnSuccess ran.
void ProposeOnServer(int32_t id, std::function<void(bool)> done) {
    auto request = NewRequest<GetAchievement>(id, true, false);
    auto taken = std::make_shared<bool>(false);
    request->OnSuccess([taken](const std::string&) { *taken = true; });
    request->OnResolved([taken, done](const std::string&) {
        // The fetch brings the proposal into the server data; the check waits for it.
        auto fetch = NewRequest<FetchGameServer>(true);
        fetch->OnResolved([taken, done](const std::string&) {
            if (done) done(*taken);
        });
    });
}

int32_t SavedCutscenes(const ProfilePublicData& profile) {
    int32_t count = 0;
    for (const CutscenesData& group : profile.UserCutscenes) count += int32_t(group.Cutscenes.size());
    return count;
}

}  // namespace

SpecialAchivements::SpecialAchivements(Proposer proposer)
    : proposer_(proposer ? std::move(proposer) : Proposer(ProposeOnServer)) {}

void SpecialAchivements::Enrich(UserProfileModel& model, const UserDataManager& owner) {
    for (AchievementsData& category : model.UserAchievements) {
        for (Achievement& a : category.Achievements) UpdateAchievement(a, owner);
    }
}

void SpecialAchivements::UpdateAchievement(Achievement& a, const UserDataManager& owner) {
    const GameServerData& server = owner.gameServerData;
    const ProfilePrivateData& linked = owner.profilePrivateData;
    using Id = SpecialAchievementID;
    // Tiers of one kind get the same count: with dailyRewardDay 7 all four DAYS_REWARD entries get
    // 7, and each is then compared with its own ProgressMax.
    switch (Id(a.AchievementId)) {
        case Id::DAYS_REWARD_BRONZE:
        case Id::DAYS_REWARD_SILVER:
        case Id::DAYS_REWARD_GOLD:
        case Id::DAYS_REWARD_PLATINUM: a.ProgressCurrent = server.dailyRewardDay; break;
        case Id::MAKE_PAID_CHOICE_BRONZE:
        case Id::MAKE_PAID_CHOICE_SILVER:
        case Id::MAKE_PAID_CHOICE_GOLD: a.ProgressCurrent = int32_t(server.paidChoicesMade.size()); break;
        case Id::WATCH_AD_BRONZE:
        case Id::WATCH_AD_SILVER:
        case Id::WATCH_AD_GOLD:
        case Id::WATCH_AD_PLATINUM: a.ProgressCurrent = owner.gameClientData.totalAdsWatched; break;
        case Id::SAVE_CUTSCENE_BRONZE:
        case Id::SAVE_CUTSCENE_SILVER:
        case Id::SAVE_CUTSCENE_GOLD: a.ProgressCurrent = SavedCutscenes(owner.profilePublicData); break;
        case Id::GET_MOST_ACHIEVEMENTS:
            a.ProgressCurrent = int32_t(server.achievements.size() + server.proposedAchievements.size());
            break;
        case Id::FINISH_ONE_EPISODE:
            for (const UserSaveData& slot : owner.gameClientData.savesIds) {
                // EpisodesCompleted takes the size minus 2 as finished episodes, so 3 is the first
                // size that counts. Without such a slot the progress keeps its former value.
                if (slot.savesData.size() > 2) {
                    a.ProgressCurrent = 2;
                    break;
                }
            }
            break;
        case Id::ADD_ACCOUNT_FOREIGN:
            if (!linked.gp_id.empty() || !linked.vk_id.empty() || !linked.apple_id.empty()) {
                // Both sides become 1, so the entry is complete whatever maximum the catalogue
                // gave.
                a.ProgressCurrent = 1;
                a.ProgressMax = 1;
            } else {
                a.ProgressCurrent = -2;
            }
            break;
        case Id::HAVE_SLOT_FOR_EACH_STORY:
            if (server.sharedSlotsCount > 0) {
                a.ProgressCurrent = 1;
                a.ProgressMax = 1;
            } else {
                a.ProgressCurrent = -2;
            }
            break;
        default: break;
    }
    TryGetAchivement(a, owner);
}

void SpecialAchivements::TryGetAchivement(const Achievement& a, const UserDataManager& owner) {
    // A maximum of -1 has to be ruled out first, since a progress of 0 would otherwise pass as
    // complete.
    if (a.ProgressMax == -1 || HasReceived(a, &owner.gameServerData) || a.ProgressCurrent < a.ProgressMax) return;
    const int32_t id = a.AchievementId;
    // The id goes in before the proposer runs, so that a refusal answered at once finds it there
    // to erase.
    if (!sent_.insert(id).second) return;
    ++proposalsSent_;
    // The answer may come after this object is gone; the expired token then keeps the callback
    // from touching sent_.
    std::weak_ptr<int> alive = alive_;
    proposer_(id, [this, alive, id](bool taken) {
        if (!alive.expired() && !taken) sent_.erase(id);
    });
}

}  // namespace lumen
