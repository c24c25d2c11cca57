#include "gameplay/views/screen_safe_area_controls.h"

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
    const float w = float(std::max(1, canvas->ScreenWidth()));
    const float h = float(std::max(1, canvas->ScreenHeight()));
    SetAnchors({area.x / w, area.y / h}, {(area.x + area.width) / w, (area.y + area.height) / h});
    SetOffsets({0.0f, 0.0f}, {0.0f, 0.0f});
}

void ScreenSafeAreaControls::Tick(const FrameTime&) { Apply(); }

}  // namespace lumen
