/*
 * Draws each pulse from elapsed time: with the defaults, 0.25 s gives scale 1.25 and opacity 0.75.
 */
#include "gameplay/views/image_scale_fade_animation.h"

namespace lumen {

ImageScaleFadeAnimation::ImageScaleFadeAnimation() { SetName("ImageScaleFadeAnimation"); }

void ImageScaleFadeAnimation::Tick(const FrameTime& time) {
    if (!enabled_) return;
    if (elapsed_ >= _duration) elapsed_ = 0.0f;  // the next pulse starts from scale 1, alpha 1
    // A zero duration gives p = 1, avoiding the division: full size, fully transparent.
    const float p = _duration > 0.0f ? std::clamp(elapsed_ / _duration, 0.0f, 1.0f) : 1.0f;
    const float s = 1.0f + p * (_targetSize - 1.0f);
    SetScale(Vec2{s, s});
    SetOpacity(1.0f - p);
    elapsed_ += time.deltaTime;
}

}  // namespace lumen
