/*
 * Queues short notices and slides them in and out on three banners that share one layer. The Show
 * methods choose a banner and pass it to Enqueue, which stores a function that makes the slide
 * routine and starts the resolver if none is running. BannerQueueResolver takes the entries from
 * the front and awaits each, so a notice begins only when the one before it has left.
 */
#include "gameplay/views/add_info_view.h"

namespace lumen {
namespace {

Element& Layer(Element& parent) {
    auto& layer = parent.Add<Element>("AddInfoView");
    layer.Stretch();
    return layer;
}

}  // namespace

Banner::Banner(Element& parent, std::string name, Color color) {
    auto& frame = parent.Add<ImageElement>();
    frame.SetName(std::move(name));
    frame.SetAnchor({0.0f, 0.0f});
    frame.SetSizeDelta({900.0f, 150.0f});
    frame.SetPivot({0.5f, 0.0f});
    frame.SetColor(color);
    frame.SetVisible(false);
    Transform = &frame;
    auto& text = frame.Add<TextElement>("", 44.0f);
    text.SetName("_text");
    text.Stretch(24.0f);
    text.SetWrap(true);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    _text = &text;
}

// The first initializer adds the shared layer, and the other banners and the body then find it as
// the last child of `parent`. Members are initialized in the order of their declaration, so
// _extraInfoWindow must stay declared before the other two banners, and nothing else may be added
// to `parent` in between.
AddInfoView::AddInfoView(const ViewContext& context, Element& parent)
    : _extraInfoWindow(Layer(parent), "_extraInfoWindow", Color::FromRgba8(24, 30, 58, 235)),
      _statInfoWindow(*parent.Children().back(), "_statInfoWindow", Color::FromRgba8(32, 70, 52, 235)),
      _achivWindow(*parent.Children().back(), "_achivWindow", Color::FromRgba8(96, 66, 20, 240)),
      context_(context) {
    Element& layer = *parent.Children().back();
    // The two places have no size: they are markers whose world positions SlowlyShowExtraInfo
    // reads at the start of each notice.
    auto& show = layer.Add<Element>("topShowPlace");
    show.Place({0.5f, 1.0f}, {0.0f, -40.0f}, {0.0f, 0.0f});
    topShowPlace = &show;
    auto& hide = layer.Add<Element>("topHidePlace");
    hide.Place({0.5f, 1.0f}, {0.0f, 10.0f}, {0.0f, 0.0f});
    topHidePlace = &hide;
}

void AddInfoView::ShowExtraInfo(const std::string& newInfo, const std::string& statVariableName) {
    if (statVariableName.empty()) {
        Enqueue(_extraInfoWindow, context_.Text(newInfo));
    } else {
        // The variable name doubles as the sprite name: "courage" with "+1" gives "<sprite
        // name=courage> +1".
        Enqueue(_statInfoWindow, "<sprite name=" + statVariableName + "> " + newInfo);
    }
}

void AddInfoView::ShowAchivement(const std::string& text) { Enqueue(_achivWindow, context_.Text(text)); }

void AddInfoView::Enqueue(Banner& banner, std::string text) {
    // Recorded when queued, and before the next line moves the text away.
    shownTexts.push_back(text);
    // The entry refers to this view and to one of its banners, so the view must stay in place
    // while entries wait.
    _bannerQueue.push_back([this, &banner, text = std::move(text)] { return SlowlyShowExtraInfo(banner, text); });
    StartQueueResolver();
}

void AddInfoView::StartQueueResolver() {
    // A running resolver needs no restart: it tests the queue again after each notice and finds
    // the new entry.
    if (_queueResolverCoroutine.IsRunning() || !context_.scheduler) return;
    _queueResolverCoroutine = context_.scheduler->Start(BannerQueueResolver());
}

Routine AddInfoView::BannerQueueResolver() {
    while (!_bannerQueue.empty()) {
        // Taken off the queue before the wait, so notices added meanwhile line up behind it.
        std::function<Routine()> next = std::move(_bannerQueue.front());
        _bannerQueue.pop_front();
        co_await next();
    }
    _queueResolverCoroutine = {};
}

Routine AddInfoView::SlowlyShowExtraInfo(Banner& movingBanner, std::string text) {
    const Vec2 start = topHidePlace->WorldPosition();
    const Vec2 target = topShowPlace->WorldPosition();
    Element& banner = *movingBanner.Transform;
    banner.SetVisible(true);
    movingBanner.SetText(text);
    const float d = _bannerAnimationDuration;
    float elapsed = 0.0f;
    while (Before(elapsed, d)) {
        elapsed += context_.DeltaTime();
        const float s = Smoothstep(d > 0.0f ? elapsed / d : 1.0f);
        // The pivot travels with the position. At s = 0 the bottom edge lies on the hide place, 10
        // above the layer's top, so the whole banner is outside. At s = 1 the top edge lies 40
        // below that top. Half-way the banner's middle is at 15 below.
        banner.SetPivot({0.5f, s});
        banner.SetWorldPosition(start + (target - start) * s);
        co_await WaitNextFrame();
    }
    banner.SetPivot({0.5f, 1.0f});
    banner.SetWorldPosition(target);
    elapsed = 0.0f;
    while (Before(elapsed, _bannerDuration)) {
        co_await WaitNextFrame();
        elapsed += context_.DeltaTime();
    }
    elapsed = 0.0f;
    while (Before(elapsed, d)) {
        elapsed += context_.DeltaTime();
        const float s = Smoothstep(d > 0.0f ? elapsed / d : 1.0f);
        banner.SetPivot({0.5f, 1.0f - s});
        banner.SetWorldPosition(target + (start - target) * s);
        co_await WaitNextFrame();
    }
    // Back to the starting pose and hidden, so the same banner can serve a later notice.
    banner.SetPivot({0.5f, 0.0f});
    banner.SetWorldPosition(start);
    movingBanner.ClearText();
    banner.SetVisible(false);
}

}  // namespace lumen
