/*
 * Follows one rewarded ad at a time from the network's start to the payout. InitSuccess creates
 * the ad and connects its reports; RequestRewardedAd and AdsAskedToPlay then load and show it,
 * with adIsLoading keeping a second load out until a report clears it. The reward and the closing
 * are two separate reports, and ConfirmRewardStep raises the event on the second of them.
 */
#include "menus/ads_manager.h"

#include <algorithm>

#include "account/user_data_manager.h"
#include "platform/debug_log.h"
#include "server/currency_requests.h"
#include "server/log_type.h"
#include "server/logs_manager.h"
#include "server/record_requests.h"
#include "state/time_text.h"

namespace lumen {

AdsManager* AdsManager::singleton = nullptr;

AdsManager::AdsManager(RewardedAdNetwork& network, AdKeys keys) : network_(network), keys_(std::move(keys)) {
    singleton = this;
    // Subscribed before Initialize, so a report raised during that call is not lost.
    readyId_ = network_.InitSuccess.Subscribe([this] { InitSuccess(); });
    failedId_ = network_.InitFailure.Subscribe(
        [](const std::string& reason) { DebugLog::Warning("Ads system Failed to load - reason: " + reason); });
    network_.Initialize(keys_.applicationKey);
    // Covers a network that was already running and may not report again; the flag avoids a second
    // set-up.
    if (network_.IsInitialized() && !adsSystemReady) InitSuccess();
}

AdsManager::~AdsManager() {
    network_.InitSuccess.Unsubscribe(readyId_);
    network_.InitFailure.Unsubscribe(failedId_);
    if (rewardedAd) {
        // The ad is shared and may outlive the manager, while its handlers capture this; they have
        // to go first.
        rewardedAd->Loaded.Clear();
        rewardedAd->FailedToLoad.Clear();
        rewardedAd->Shown.Clear();
        rewardedAd->FailedToShow.Clear();
        rewardedAd->Rewarded.Clear();
        rewardedAd->Dismissed.Clear();
    }
    if (singleton == this) singleton = nullptr;
}

void AdsManager::InitSuccess() {
    // A repeated report must not replace the ad and connect a second set of handlers.
    if (adsSystemReady) return;
    rewardedAd = network_.CreateRewardedAd(keys_.rewardedAdUnit);
    // The system stays not ready without an ad, so RequestRewardedAd never loads through a null
    // pointer.
    if (!rewardedAd) return;
    rewardedAd->Loaded.Subscribe([this] {
        DebugLog::Info("ads: rewarded ad loaded");
        adIsLoading = false;
    });
    rewardedAd->FailedToLoad.Subscribe([this](const std::string& reason) {
        DebugLog::Info("ads: rewarded ad failed to load: " + reason);
        rewardConfirmSteps = 0;
        adIsLoading = false;
    });
    rewardedAd->Shown.Subscribe([] { DebugLog::Info("ads: rewarded ad shown"); });
    rewardedAd->FailedToShow.Subscribe([this](const std::string& reason) {
        DebugLog::Info("ads: rewarded ad failed to show: " + reason);
        rewardConfirmSteps = 0;
        adIsLoading = false;
    });
    rewardedAd->Rewarded.Subscribe([this] { HandleRewarded(); });
    rewardedAd->Dismissed.Subscribe([this] { HandleAdDismissed(); });
    adsSystemReady = true;
}

void AdsManager::RequestRewardedAd() {
    if (!adsSystemReady || adIsLoaded() || adIsLoading) return;
    adIsLoading = true;
    rewardedAd->Load();
}

bool AdsManager::adIsLoaded() const { return rewardedAd && rewardedAd->IsReady(); }

void AdsManager::AdsAskedToPlay() {
    if (!adIsLoaded()) return;
    // Loading (or showing) until the ad reports; no second ad is loaded meanwhile. Each ad
    // counts its own two reports: one closed early (no reward) must not leave a step behind
    // that would play the next ad's coins before that ad closes.
    adIsLoading = true;
    rewardConfirmSteps = 0;
    rewardedAd->Show();
}

void AdsManager::ConfirmRewardStep() {
    // The order of the two reports does not matter: the first makes the count 1 and returns, the
    // second makes it 2, resets it and raises the event.
    if (++rewardConfirmSteps < 2) return;
    rewardConfirmSteps = 0;
    OnAdRewardConfirmed.Raise(pendingTickets, pendingCoins);
}

void AdsManager::HandleRewarded() {
    DebugLog::Info("ads: rewarded ad paid out");
    // Set before the step is counted: if the ad closed first, this step is the second and raises
    // the event with these amounts.
    pendingTickets = 0;
    pendingCoins = kRewardCoins;
    ConfirmRewardStep();
    auto earn = NewRequest<AskServerToEarn>(0, kRewardCoins);
    // The client's data is fetched again only after the earn request is resolved.
    earn->OnResolved([](const std::string&) { NewRequest<FetchGameServer>(true); });
    if (UserDataManager* owner = UserDataManager::singleton) {
        GameClientData& data = owner->gameClientData;
        // The recovery clock starts with the first ad spent from a full stock.
        if (data.availableAds >= kMaximumAvailableAds) data.adRecoveryTime = TimeText::TimeStampNow();
        // Must follow the check above, which needs the stock before this ad: 3 becomes 2, and 0
        // stays 0 instead of -1.
        data.availableAds = std::clamp(data.availableAds - 1, 0, kMaximumAvailableAds);
        ++data.totalAdsWatched;
        owner->UpdateGameClient();
    }
    LogsManager::SendLog(LogType::AD_VIEWED);
    adIsLoading = false;
}

void AdsManager::HandleAdDismissed() {
    DebugLog::Info("ads: rewarded ad closed");
    ConfirmRewardStep();
    adIsLoading = false;
}

}  // namespace lumen
