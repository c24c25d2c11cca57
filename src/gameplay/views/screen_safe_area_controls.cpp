#include "gameplay/views/screen_safe_area_controls.h"

#include <algorithm>

#include "platform/ui/canvas.h"

namespace lumen {

ScreenSafeAreaControls::ScreenSafeAreaControls(std::function<Rect()> safeArea, std::string name)
    : Element(std::move(name)), safeArea_(std::move(safeArea)) {
    Stretch();
}

void ScreenSafeAreaControls::Apply() {
    Canvas* canvas = GetCanvas();
    if (!canvas || !safeArea_) return;
    const Rect area = safeArea_();
    if (applied_ && area == _lastSafeArea) return;
    applied_ = true;
    _lastSafeArea = area;
    // The safe area is in screen pixels from the lower-left corner; the stage may sit between
    // bars, so its corners go through the canvas's own mapping and are kept on the stage.
    const float h = float(canvas->ScreenHeight());
    const Vec2 low = canvas->ScreenToCanvas({area.x, h - area.y});
    const Vec2 high = canvas->ScreenToCanvas({area.x + area.width, h - area.y - area.height});
    const Vec2 size = canvas->Size();
    auto fraction = [&size](Vec2 p) {
        return Vec2{size.x > 0 ? std::clamp(p.x / size.x, 0.0f, 1.0f) : 0.0f,
                    size.y > 0 ? std::clamp(p.y / size.y, 0.0f, 1.0f) : 0.0f};
    };
    SetAnchors(fraction(low), fraction(high));
    SetOffsets({0.0f, 0.0f}, {0.0f, 0.0f});
}

void ScreenSafeAreaControls::Tick(const FrameTime&) { Apply(); }

}  // namespace lumen
