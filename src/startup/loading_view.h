// The loading screen's logic: which provider it shows, the progress bar, the status line, the
// rotating light-hearted messages and the slow-loading panel. The screen on the engine layer
// draws what this says; the frame loop calls Update every frame and FixedTick on every
// fixed-rate tick while the screen is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/image.h"
#include "startup/loading_provider.h"

namespace lumen {

class FrameLoop;

class LoadingView {
public:
    LoadingView() = default;
    ~LoadingView();
    LoadingView(const LoadingView&) = delete;
    LoadingView& operator=(const LoadingView&) = delete;

    /// Runs Update in the loop's per-frame step and FixedTick on its fixed-rate ticks until
    /// Detach (or destruction). The loop must outlive the attachment.
    void Attach(FrameLoop& loop);
    void Detach();

    /// Fixed-rate ticks that pass before each message change.
    static constexpr int32_t kTicksPerMessage = 251;
    /// Message changes before the slow-loading panel shows.
    static constexpr int32_t kSlowLoadMessages = 24;

    /// The provider is not owned; call ForgetProvider (or StopLoading) before it dies.
    void StartLoading(ILoadingProvider* loadingProvider, bool ShowLoader, bool ShowFunnyText, SpritePtr LoadingImage,
                      bool ReUsePreviousImage);
    void StopLoading();
    /// Drops the provider if it is the current one (the screen then keeps its last values).
    void ForgetProvider(const ILoadingProvider* provider);

    /// Every frame while shown: the bar and the status line follow the provider.
    void Update();
    /// Every fixed-rate tick: the message rotation and the slow-loading panel.
    void FixedTick();

    // What the screen draws.
    bool shown = false;
    std::string funnyText;
    bool funnyTextShown = false;
    std::string statusText;
    float percentSlider = 0.0f;
    bool percentSliderShown = false;
    SpritePtr loadingImage;
    bool loadingImageShown = false;
    /// Localization keys of the rotating messages.
    std::vector<std::string> loadingFunnyText;
    bool slowLoadPanelShown = false;
    /// Raised when the slow-loading panel is to appear (the panel fades in).
    Event<> OnSlowLoadPanel;

    int32_t m_tick = 0;
    int32_t m_time = 0;
    int32_t m_step = 0;
    ILoadingProvider* m_provider = nullptr;

private:
    FrameLoop* loop_ = nullptr;
    SubscriptionId updateSubscription_ = 0;
    SubscriptionId tickSubscription_ = 0;

    void ShowMessage(int32_t index);
    /// The bar and the status line from the provider, once.
    void Refresh();
};

}  // namespace lumen
