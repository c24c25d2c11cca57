// A stand-in for the rewarded-video ad network, so the ads feature is playable without one:
// an ad "loads" in half a second; showing it covers the screen with a countdown and a skip
// button; a countdown that runs out rewards, a skip does not; both then dismiss.
#pragma once

#include <memory>
#include <string>

#include "platform/scheduler.h"
#include "platform/ui/rewarded_ads.h"

namespace lumen {

class Engine;
class Canvas;
class Button;
class TextElement;
class ImageElement;

class StandInRewardedAds : public RewardedAdNetwork {
public:
    explicit StandInRewardedAds(Engine& engine);
    ~StandInRewardedAds() override;

    void Initialize(const std::string& applicationKey) override;
    bool IsInitialized() const override { return initialized_; }
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

    /// Seconds of real time an ad takes to load and to count down.
    void SetTimings(double loadSeconds, double countdownSeconds);
    double LoadSeconds() const { return loadSeconds_; }
    double CountdownSeconds() const { return countdownSeconds_; }

    Engine& GetEngine() { return engine_; }
    Scheduler& Routines() { return *scheduler_; }

private:
    Engine& engine_;
    std::unique_ptr<Scheduler> scheduler_;
    bool initialized_ = false;
    double loadSeconds_ = 0.5;
    double countdownSeconds_ = 5.0;
};

class StandInRewardedAd : public RewardedAd, public std::enable_shared_from_this<StandInRewardedAd> {
public:
    StandInRewardedAd(StandInRewardedAds& network, std::string adUnit);
    ~StandInRewardedAd() override;

    const std::string& AdUnit() const override { return adUnit_; }
    void Load() override;
    bool IsReady() const override { return ready_; }
    void Show() override;

    bool IsShowing() const { return overlay_ != nullptr; }
    /// The overlay's skip button while it shows (tests press it).
    Button* SkipButton() const { return skip_; }

private:
    void Close(bool rewarded);

    StandInRewardedAds& network_;
    std::string adUnit_;
    bool loading_ = false;
    bool ready_ = false;
    std::shared_ptr<Canvas> overlay_;
    Button* skip_ = nullptr;
    TextElement* countdown_ = nullptr;
    ImageElement* bar_ = nullptr;
    RoutineHandle routine_;
};

}  // namespace lumen
