// The loading screen on the engine layer: a full-screen panel that draws what `LoadingView`
// says (picture, progress bar, status line, rotating message) and fades in the slow-loading
// panel when it is raised. It stops every tap under it while it is up.
#pragma once

#include "platform/event.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class LoadingView;
struct FrameTime;

class LoadingScreenView {
public:
    /// Seconds the slow-loading panel takes to fade in or out.
    static constexpr float kPanelFadeSeconds = 0.3f;

    /// Builds the screen under `parent` (hidden until the view says otherwise). The view must
    /// outlive this object.
    LoadingScreenView(LoadingView& view, Element& parent);
    ~LoadingScreenView();
    LoadingScreenView(const LoadingScreenView&) = delete;
    LoadingScreenView& operator=(const LoadingScreenView&) = delete;

    /// Every frame: the elements follow the view; the panel's fade moves on.
    void Refresh(const FrameTime& time);
    /// The player closes the slow-loading panel (its button).
    void CloseSlowLoadPanel();

    ImageElement* root = nullptr;
    ImageElement* picture = nullptr;
    ImageElement* barTrack = nullptr;
    ImageElement* barFill = nullptr;
    TextElement* statusText = nullptr;
    TextElement* funnyText = nullptr;
    ImageElement* slowLoadPanel = nullptr;
    TextElement* slowLoadText = nullptr;
    Button* slowLoadClose = nullptr;

private:
    LoadingView& view_;
    TextElement* closeLabel_ = nullptr;
    SubscriptionId slowSubscription_ = 0;
    /// -1 fading out, 0 still, 1 fading in.
    int panelFade_ = 0;
    float panelAlpha_ = 0.0f;
    /// The player closed it: it stays closed while the view keeps it "shown".
    bool panelClosed_ = false;
};

}  // namespace lumen
