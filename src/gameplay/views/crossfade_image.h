// Two stacked pictures that cross-fade to a new picture; a newer request replaces one that
// waits, and the worker goes on until nothing waits.
#pragma once

#include "platform/ui/frame_time.h"
#include "platform/ui/image_element.h"

namespace lumen {

class CrossfadeImage : public Element {
public:
    explicit CrossfadeImage(std::string name = "CrossfadeImage");

    ImageElement* _imageA = nullptr;
    ImageElement* _imageB = nullptr;
    float _fadeDuration = 0.3f;
    ImageElement* _activeImage = nullptr;
    ImageElement* _idleImage = nullptr;
    ImagePtr _currentTexture2D;
    ImagePtr _pendingTexture2D;
    bool _hasPending = false;
    bool _initialized = false;

    void SwapTexture2D(ImagePtr texture);
    void ApplyImmediate(ImagePtr texture);
    /// Turning the component off during a fade shows the pending (or faded-to) picture at once.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    bool Fading() const { return fading_; }

    void Tick(const FrameTime& time) override;

private:
    void EnsureInitialized();
    void BeginFade();
    void FinishFade();

    bool enabled_ = true;
    bool fading_ = false;
    float elapsed_ = 0.0f;
};

}  // namespace lumen
