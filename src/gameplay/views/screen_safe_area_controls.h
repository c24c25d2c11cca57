// Keeps its element's anchors on the device's safe area (the part of the screen free of
// notches and rounded corners), checked after every frame.
#pragma once

#include <functional>

#include "platform/ui/element.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/rect.h"

namespace lumen {

class ScreenSafeAreaControls : public Element {
public:
    /// `safeArea` gives the safe area in screen pixels (x, y from the lower left); the screen's
    /// size comes from the canvas.
    explicit ScreenSafeAreaControls(std::function<Rect()> safeArea, std::string name = "SafeArea");

    Element* _rectTransform = this;
    Rect _lastSafeArea{0, 0, 0, 0};

    /// Applies a changed safe area (the first call always applies).
    void Apply();
    void Tick(const FrameTime& time) override;

private:
    std::function<Rect()> safeArea_;
    bool applied_ = false;
};

}  // namespace lumen
