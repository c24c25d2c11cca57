/*
 * Turns pointer events into listener calls and fades the tint towards the colour of the current
 * state. Down, up and cancel track held_, while OnPointerClick goes through Click, the same path
 * that code can call directly. Tick compares the wanted colour with the fade's target, so changes
 * of state need not start a fade themselves.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/ui/frame_time.h"

namespace lumen {

Button::Button() { SetName("Button"); }

bool Button::IsInteractive() const { return interactable_ && VisibleInHierarchy() && InteractableInHierarchy(); }

bool Button::Click() {
    if (!IsInteractive()) return false;
    // Listeners may destroy this button; keep it alive until they are done.
    auto keep = weak_from_this().lock();
    clicked_.Raise();
    return true;
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractive()) return;
    held_ = true;
    pressed_.Raise();
}

void Button::OnPointerUp(PointerEventData&) { held_ = false; }

void Button::OnPointerClick(PointerEventData&) {
    held_ = false;
    Click();
}

void Button::OnPressCancelled(PointerEventData&) { held_ = false; }

Color Button::TargetTint() const {
    if (!IsInteractive()) return colors_.disabled;
    return held_ ? colors_.pressed : colors_.normal;
}

void Button::Tick(const FrameTime& time) {
    const Color target = TargetTint();
    if (!(target == fadeTo_)) {
        // Starting from the tint now shown avoids a jump when a fade is interrupted.
        fadeFrom_ = tint_;
        fadeTo_ = target;
        fadeElapsed_ = 0.0f;
    }
    if (tint_ == fadeTo_) return;
    fadeElapsed_ += time.unscaledDeltaTime;
    // With a 0.1 s fade, 0.05 s gives t = 0.5; a duration of zero finishes at once without
    // dividing.
    const float t = colors_.fadeDuration > 0.0f ? std::clamp(fadeElapsed_ / colors_.fadeDuration, 0.0f, 1.0f) : 1.0f;
    tint_ = Color::Lerp(fadeFrom_, fadeTo_, t);
    if (!(tint_ == fadeTo_)) RequestFrame();
}

Color Button::DrawColor() const { return GetColor() * tint_; }

}  // namespace lumen
