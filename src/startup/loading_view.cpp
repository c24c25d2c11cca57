/*
 * Drives the loading screen's state from two loop callbacks: the per-frame one copies progress and
 * status from the provider, the fixed-rate one rotates messages and counts towards the
 * slow-loading panel. StartLoading resets the counters both rely on, and `shown` gates both, so
 * nothing moves while the screen is hidden.
 */
#include "startup/loading_view.h"

#include "platform/frame_loop.h"
#include "platform/random.h"
#include "startup/localization_service.h"

namespace lumen {

LoadingView::~LoadingView() { Detach(); }

void LoadingView::Attach(FrameLoop& loop) {
    Detach();
    loop_ = &loop;
    updateSubscription_ = loop.update.Subscribe([this] { Update(); });
    tickSubscription_ = loop.fixedTicks().Subscribe([this] { FixedTick(); });
}

// A null `loop_` means not attached, which lets Attach and the destructor call this
// unconditionally.
void LoadingView::Detach() {
    if (!loop_) return;
    loop_->update.Unsubscribe(updateSubscription_);
    loop_->fixedTicks().Unsubscribe(tickSubscription_);
    loop_ = nullptr;
}

void LoadingView::StartLoading(ILoadingProvider* loadingProvider, bool ShowLoader, bool ShowFunnyText,
                               SpritePtr LoadingImage, bool ReUsePreviousImage) {
    m_provider = loadingProvider;
    percentSliderShown = ShowLoader;
    // The message line shows only for callers that ask for it.
    funnyTextShown = ShowFunnyText && !loadingFunnyText.empty();
    loadingImageShown = ReUsePreviousImage || LoadingImage != nullptr;
    if (!ReUsePreviousImage) loadingImage = std::move(LoadingImage);
    m_tick = 0;
    m_time = 0;
    const int32_t count = static_cast<int32_t>(loadingFunnyText.size());
    if (count > 0) {
        int32_t index = Random::Range(0, count);
        ShowMessage(index);
        // Rotation resumes after the random first message: with 3 messages and index 2, the next
        // is 0.
        m_step = index + 1 >= count ? 0 : index + 1;
    } else {
        funnyText.clear();
        m_step = 0;
    }
    // Fills the bar and status before the screen shows, so it doesn't open with the previous
    // loading's values.
    Refresh();
    shown = true;
}

// `m_provider` stays set but goes unread: Update returns while hidden, and StartLoading replaces
// it before refreshing.
void LoadingView::StopLoading() {
    slowLoadPanelShown = false;
    shown = false;
}

void LoadingView::ForgetProvider(const ILoadingProvider* provider) {
    if (m_provider == provider) m_provider = nullptr;
}

void LoadingView::Update() {
    // A hidden screen leaves its provider alone: the provider of a finished loading may be
    // busy with other work, or on its way out.
    if (!shown) return;
    Refresh();
}

void LoadingView::Refresh() {
    if (!m_provider) return;
    percentSlider = m_provider->loadingProgress();
    statusText = m_provider->loadingStatus();
}

void LoadingView::FixedTick() {
    if (!shown) return;
    ++m_tick;
    if (m_tick >= kTicksPerMessage) {
        m_tick = 0;
        ShowMessage(m_step);
        // Counts even when there are no messages, so the panel still appears, after 24 * 251 =
        // 6024 ticks.
        ++m_time;
        ++m_step;
        if (m_step >= static_cast<int32_t>(loadingFunnyText.size())) m_step = 0;
    }
    if (m_time >= kSlowLoadMessages && m_time <= 499) {
        // Far past the range so the panel comes once per loading.
        m_time = 515;
        slowLoadPanelShown = true;
        OnSlowLoadPanel.Raise();
    }
}

void LoadingView::ShowMessage(int32_t index) {
    // Also covers an empty list, for which FixedTick still passes index 0.
    if (index < 0 || index >= static_cast<int32_t>(loadingFunnyText.size())) return;
    funnyText = LocalizationService::GetText(loadingFunnyText[static_cast<size_t>(index)]);
}

}  // namespace lumen
