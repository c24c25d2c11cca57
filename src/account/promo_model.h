// The holder of the three catalogues start-up downloads (the daily reward, the profile, the
// newcomer promo), made with the start scene and kept for the run; reachable as `singleton`
// while it lives. Start-up hands over the downloaded texts; the screens read the models.
#pragma once

#include <string>

#include "account/counted_achievements.h"
#include "platform/result.h"
#include "state/promo_records.h"

namespace lumen {

class UserDataManager;

class PromoModel {
public:
    /// The holder in charge; set by the constructor, cleared by the destructor.
    static PromoModel* singleton;

    PromoModel();
    ~PromoModel();
    PromoModel(const PromoModel&) = delete;
    PromoModel& operator=(const PromoModel&) = delete;

    DailyRewardModel dailyRewardModel;
    UserProfileModel userProfileModel;
    NewComerPromoModel newComerPromoModel;
    /// Kept for the run, so that each special achievement is proposed once.
    SpecialAchivements specialAchivements;

    /// Each takes the downloaded file's text; a text that is not a JSON object leaves the model
    /// as it was and says why.
    Status UseDailyReward(const std::string& text);
    Status UseProfile(const std::string& text);
    Status UseNewComerPromo(const std::string& text);

    /// `UserProfileModel.Enrich`: the special achievements' progress from the owner's records,
    /// and the proposals of those complete.
    void EnrichProfile(const UserDataManager& owner);
};

}  // namespace lumen
