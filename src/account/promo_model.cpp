/*
 * Parses each downloaded text into a fresh record and moves it over the held model only once
 * parsing has worked.
 */
#include "account/promo_model.h"

#include "account/profile_rules.h"

namespace lumen {
namespace {

template <class T>
Status Read(const std::string& text, const char* file, T& model) {
    auto read = RecordFromJsonText<T>(text);
    if (!read) return Failure{std::string("promo: ") + file + " is not a JSON object"};
    model = std::move(*read);
    return Ok{};
}

}  // namespace

PromoModel* PromoModel::singleton = nullptr;

PromoModel::PromoModel() { singleton = this; }

// A newer holder may already have taken over `singleton`, so an older one clears it only while it
// still points to itself.
PromoModel::~PromoModel() {
    if (singleton == this) singleton = nullptr;
}

Status PromoModel::UseDailyReward(const std::string& text) {
    return Read(text, "promo/daily_reward.json", dailyRewardModel);
}

Status PromoModel::UseProfile(const std::string& text) {
    Status read = Read(text, "profile/profile.json", userProfileModel);
    // After a failed read the model is still the earlier one, so there are no new entries to sift.
    if (read) DropRepeatedCatalogueEntries(userProfileModel);
    return read;
}

void PromoModel::EnrichProfile(const UserDataManager& owner) { specialAchivements.Enrich(userProfileModel, owner); }

Status PromoModel::UseNewComerPromo(const std::string& text) {
    return Read(text, "promo/newcomer.json", newComerPromoModel);
}

}  // namespace lumen
