/*
 * Plays the part of a rewarded-ad network on the engine's own canvas, queue and scheduler. After
 * initialization the network creates ads; each must be loaded, then shown, and one load pays for
 * one showing. Showing builds an overlay and starts a countdown routine, and both the skip button
 * and the routine's end go through Close, which takes the overlay away and raises the results.
 * Routines and listeners hold the ad weakly, so dropping it ends its work quietly.
 */
#include "platform/ui/stand_in_rewarded_ads.h"

#include <cmath>

#include "platform/debug_log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/engine.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

StandInRewardedAds::StandInRewardedAds(Engine& engine)
    : engine_(engine), scheduler_(std::make_unique<Scheduler>(engine.Loop())) {}

StandInRewardedAds::~StandInRewardedAds() = default;

void StandInRewardedAds::SetTimings(double loadSeconds, double countdownSeconds) {
    loadSeconds_ = loadSeconds;
    countdownSeconds_ = countdownSeconds;
}

void StandInRewardedAds::Initialize(const std::string& applicationKey) {
    // Reports come a frame later, as a real network's would.
    engine_.Queue().Post([this, applicationKey] {
        if (applicationKey.empty()) {
            InitFailure.Raise("no application key");
            return;
        }
        // Set before the event, so that a handler can create ads at once.
        initialized_ = true;
        InitSuccess.Raise();
    });
}

// Gives nullptr until initialization has succeeded. The ad keeps a reference to this network,
// which must outlive it.
std::shared_ptr<RewardedAd> StandInRewardedAds::CreateRewardedAd(const std::string& adUnitId) {
    if (!initialized_) return nullptr;
    return std::make_shared<StandInRewardedAd>(*this, adUnitId);
}

StandInRewardedAd::StandInRewardedAd(StandInRewardedAds& network, std::string adUnit)
    : network_(network), adUnit_(std::move(adUnit)) {}

StandInRewardedAd::~StandInRewardedAd() { routine_.Stop(); }

// A repeated call while loading or ready does nothing and raises no event. An empty unit fails at
// once, inside this call.
void StandInRewardedAd::Load() {
    if (loading_ || ready_) return;
    if (adUnit_.empty()) {
        FailedToLoad.Raise("no ad unit");
        return;
    }
    loading_ = true;
    std::weak_ptr<StandInRewardedAd> weak = weak_from_this();
    const double wait = network_.LoadSeconds();
    network_.Routines().Start([weak, wait]() -> Routine {
        co_await WaitRealSeconds(wait);
        if (auto self = weak.lock()) {
            // Both flags change before Loaded is raised, so a handler may call Show directly.
            self->loading_ = false;
            self->ready_ = true;
            self->Loaded.Raise();
        }
    });
}

// Needs a finished Load and no overlay of this ad on screen; otherwise it raises FailedToShow and
// leaves the state as it was.
void StandInRewardedAd::Show() {
    if (!ready_ || overlay_) {
        FailedToShow.Raise(overlay_ ? "already showing" : "not ready");
        return;
    }
    // The load is used up here, so the next ad can be loaded while this one is still showing.
    ready_ = false;
    Engine& engine = network_.GetEngine();
    overlay_ = std::make_shared<Canvas>("RewardedAd", engine.ReferenceSize());
    overlay_->SetSortOrder(Engine::kPersistentSortOrder + 500);
    engine.AddCanvas(overlay_);

    auto& back = overlay_->Add<ImageElement>();
    back.Stretch();
    back.SetColor({0.06f, 0.07f, 0.12f, 0.96f});
    auto& title = overlay_->Add<TextElement>("Реклама", 72);
    title.Place({0.5f, 0.5f}, {0, 180}, {900, 120});
    title.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    auto& count = overlay_->Add<TextElement>("", 48);
    count.Place({0.5f, 0.5f}, {0, 40}, {900, 80});
    count.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    count.SetColor({0.8f, 0.85f, 1.0f, 1.0f});
    countdown_ = &count;
    auto& track = overlay_->Add<ImageElement>();
    track.Place({0.5f, 0.5f}, {0, -60}, {700, 16});
    track.SetColor({1, 1, 1, 0.15f});
    // A child of the track, so stretching it fits it to the track; the fill then shows the
    // progress.
    auto& bar = track.Add<ImageElement>();
    bar.Stretch();
    bar.SetColor({0.35f, 0.75f, 1.0f, 1.0f});
    bar.SetFill(FillMethod::Horizontal, 0.0f);
    bar_ = &bar;
    auto& skip = overlay_->Add<Button>();
    skip.Place({1, 1}, {-40, -60}, {300, 110});
    skip.SetColor({1, 1, 1, 0.18f});
    auto& label = skip.Add<TextElement>("Пропустить", 40);
    label.Stretch();
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    skip_ = &skip;
    // The ad owns the overlay and with it the button, so a strong pointer in the listener would
    // form a cycle and keep the ad alive.
    std::weak_ptr<StandInRewardedAd> weak = weak_from_this();
    skip.AddListener([weak] {
        if (auto self = weak.lock()) self->Close(false);
    });

    Shown.Raise();
    const double total = network_.CountdownSeconds();
    routine_ = network_.Routines().Start([weak, total, &engine]() -> Routine {
        double elapsed = 0;
        while (elapsed < total) {
            if (auto self = weak.lock()) {
                // Rounded up so the text never shows 0 while time is left: with 5 s in total and
                // 1.2 s gone it shows 4, and the bar is filled to 0.24.
                const int left = int(std::ceil(total - elapsed));
                self->countdown_->SetText("Награда через " + std::to_string(left) + " с");
                self->bar_->SetFill(FillMethod::Horizontal, float(elapsed / total));
            } else {
                co_return;
            }
            co_await WaitNextFrame();
            // Unscaled time, so slowing or pausing the game's clock scale does not hold up the
            // countdown.
            elapsed += engine.Clock().unscaledDeltaTime();
        }
        if (auto self = weak.lock()) self->Close(true);
    });
}

// A set overlay_ marks a showing in progress. Moving it out below makes a second call return
// early, so a showing is rewarded and dismissed at most once.
void StandInRewardedAd::Close(bool rewarded) {
    if (!overlay_) return;
    routine_.Stop();
    // The overlay goes after this frame's input delivery: keep it alive until then.
    auto overlay = std::move(overlay_);
    network_.GetEngine().Queue().Post([overlay] {});
    // These point into the overlay, which may be gone after this frame.
    skip_ = nullptr;
    countdown_ = nullptr;
    bar_ = nullptr;
    // The reward comes before the dismissal, and the showing state is already cleared, so handlers
    // may load the next ad.
    if (rewarded) Rewarded.Raise();
    Dismissed.Raise();
}

}  // namespace lumen
