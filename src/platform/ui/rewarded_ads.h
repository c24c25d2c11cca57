// A rewarded-video ad network: initialize with an application key, make a rewarded ad for an
// ad unit, load it, ask whether it is ready, show it; reports arrive as events on the main
// thread.
#pragma once

#include <memory>
#include <string>

#include "platform/event.h"

namespace lumen {

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual const std::string& AdUnit() const = 0;
    virtual void Load() = 0;
    virtual bool IsReady() const = 0;
    virtual void Show() = 0;

    Event<> Loaded;
    Event<const std::string&> FailedToLoad;
    Event<> Shown;
    Event<const std::string&> FailedToShow;
    Event<> Rewarded;
    Event<> Dismissed;
};

class RewardedAdNetwork {
public:
    virtual ~RewardedAdNetwork() = default;
    virtual void Initialize(const std::string& applicationKey) = 0;
    virtual bool IsInitialized() const = 0;
    /// nullptr before the network is ready.
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;

    Event<> InitSuccess;
    Event<const std::string&> InitFailure;
};

}  // namespace lumen
