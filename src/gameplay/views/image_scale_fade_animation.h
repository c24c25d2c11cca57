// A picture that pulses: it grows while it fades out, then starts again, while enabled.
#pragma once

#include "platform/ui/frame_time.h"
#include "platform/ui/image_element.h"

namespace lumen {

class ImageScaleFadeAnimation : public ImageElement {
public:
    ImageScaleFadeAnimation();

    float _duration = 1.0f;
    float _targetSize = 2.0f;

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }
    void Tick(const FrameTime& time) override;

private:
    bool enabled_ = true;
    float elapsed_ = 0.0f;
};

}  // namespace lumen
