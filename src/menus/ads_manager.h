// The rewarded ads of the whole run: one manager over the ad network (behind its interface, so
// a real network can replace today's stand-in) that keeps an ad loaded, shows it when asked,
// pays 2 coins through the game server when the ad rewards, and counts the ads left in the
// client data. The coin animation waits until the ad has both rewarded and closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/event.h"
#include "platform/ui/rewarded_ads.h"

namespace lumen {

/// The ad network's application key and rewarded ad unit (settings of the build).
struct AdKeys {
    std::string applicationKey = "lumn7Kq2x";         // 9 characters
    std::string rewardedAdUnit = "lumenRewarded01a";  // 16 characters
};

class AdsManager {
public:
    /// The manager in charge, while it lives.
    static AdsManager* singleton;

    /// Registers for the network's reports and initializes it.
    AdsManager(RewardedAdNetwork& network, AdKeys keys = AdKeys());
    ~AdsManager();
    AdsManager(const AdsManager&) = delete;
    AdsManager& operator=(const AdsManager&) = delete;

    std::shared_ptr<RewardedAd> rewardedAd;
    bool adsSystemReady = false;
    bool adIsLoading = false;
    /// (tickets, coins) of a reward, once the ad has rewarded and closed.
    Event<int32_t, int32_t> OnAdRewardConfirmed;
    int32_t rewardConfirmSteps = 0;
    int32_t pendingTickets = 0;
    int32_t pendingCoins = 2;

    /// Every frame: loads an ad when the network is ready and none is ready or loading.
    void RequestRewardedAd();
    bool adIsLoaded() const;
    /// Shows the ad when one is ready; otherwise nothing.
    void AdsAskedToPlay();
    void ConfirmRewardStep();

    static constexpr int32_t kMaximumAvailableAds = 3;
    static constexpr int32_t kRewardCoins = 2;

private:
    void InitSuccess();
    void HandleRewarded();
    void HandleAdDismissed();

    RewardedAdNetwork& network_;
    AdKeys keys_;
    SubscriptionId readyId_ = 0;
    SubscriptionId failedId_ = 0;
};

}  // namespace lumen
