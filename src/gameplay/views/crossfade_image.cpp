/*
 * Cross-fades by raising the idle picture while lowering the active one, then swapping the two
 * roles. SwapTexture2D stores a request and starts a fade if none runs; Tick advances the fade and
 * starts the next one when a request waits. The active and idle pointers are set on first use,
 * before fading_ can become true, so Tick relies on that flag.
 */
#include "gameplay/views/crossfade_image.h"

namespace lumen {

CrossfadeImage::CrossfadeImage(std::string name) : Element(std::move(name)) {
    auto& a = Add<ImageElement>();
    a.SetName("_imageA");
    a.Stretch();
    a.SetPreserveAspect(true);
    auto& b = Add<ImageElement>();
    b.SetName("_imageB");
    b.Stretch();
    b.SetPreserveAspect(true);
    _imageA = &a;
    _imageB = &b;
}

void CrossfadeImage::EnsureInitialized() {
    if (_initialized) return;
    _initialized = true;
    _activeImage = _imageA;
    _idleImage = _imageB;
    _activeImage->SetOpacity(1.0f);
    _idleImage->SetOpacity(0.0f);
}

void CrossfadeImage::SwapTexture2D(ImagePtr texture) {
    EnsureInitialized();
    // Compares with the last picture asked for, not the one on screen, so repeating a waiting
    // request changes nothing.
    if (texture == _currentTexture2D) return;
    _currentTexture2D = texture;
    if (!enabled_ || !VisibleInHierarchy()) {
        ApplyImmediate(std::move(texture));
        return;
    }
    _pendingTexture2D = std::move(texture);
    _hasPending = true;
    if (!fading_) BeginFade();
}

void CrossfadeImage::ApplyImmediate(ImagePtr texture) {
    EnsureInitialized();
    // Drops a running fade and a waiting request, so neither can later replace this picture.
    fading_ = false;
    _hasPending = false;
    _pendingTexture2D.reset();
    _currentTexture2D = texture;
    _activeImage->SetImage(std::move(texture));
    _activeImage->SetOpacity(1.0f);
    _idleImage->SetOpacity(0.0f);
}

void CrossfadeImage::BeginFade() {
    _idleImage->SetImage(_pendingTexture2D);
    _idleImage->SetOpacity(0.0f);
    _pendingTexture2D.reset();
    _hasPending = false;
    fading_ = true;
    elapsed_ = 0.0f;
}

void CrossfadeImage::FinishFade() {
    _activeImage->SetOpacity(0.0f);
    _idleImage->SetOpacity(1.0f);
    std::swap(_activeImage, _idleImage);
    fading_ = false;
}

void CrossfadeImage::Tick(const FrameTime& time) {
    if (!fading_ || !enabled_) return;
    elapsed_ += time.deltaTime;
    const float p = _fadeDuration > 0.0f ? std::clamp(elapsed_ / _fadeDuration, 0.0f, 1.0f) : 1.0f;
    _activeImage->SetOpacity(1.0f - p);
    _idleImage->SetOpacity(p);
    if (p < 1.0f) return;
    FinishFade();
    // Must follow FinishFade: the swap makes the hidden element idle, ready to take the next
    // picture.
    if (_hasPending) BeginFade();
}

void CrossfadeImage::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabled || !fading_) return;
    fading_ = false;
    // A waiting picture replaces the one fading in, so the switch goes straight to the newest
    // request.
    if (_hasPending) {
        _idleImage->SetImage(_pendingTexture2D);
        _pendingTexture2D.reset();
        _hasPending = false;
    }
    _idleImage->SetOpacity(1.0f);
    _activeImage->SetOpacity(0.0f);
    std::swap(_activeImage, _idleImage);
}

}  // namespace lumen
