// A button: a picture that reacts to a press released over it. Listeners are added and
// removed by id; a non-interactable button (its own flag, or an opacity group above it)
// ignores presses and shows its disabled colour.
#pragma once

#include <functional>

#include "platform/event.h"
#include "platform/ui/image_element.h"

namespace lumen {

struct ButtonColors {
    Color normal = Color::White();
    Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;  // seconds between colours
};

class Button : public ImageElement {
public:
    Button();

    SubscriptionId AddListener(std::function<void()> listener) { return clicked_.Subscribe(std::move(listener)); }
    void RemoveListener(SubscriptionId id) { clicked_.Unsubscribe(id); }
    void RemoveAllListeners() { clicked_.Clear(); }
    size_t ListenerCount() const { return clicked_.Size(); }
    /// Raised when a press begins on the button (before any click).
    Event<>& Pressed() { return pressed_; }

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    /// Interactable, visible, and no group above it turns interaction off.
    bool IsInteractive() const;
    bool IsPressed() const { return held_; }

    /// What a player's tap does: runs the listeners when the button is interactive.
    /// Returns whether they ran.
    bool Click();

    void SetColors(ButtonColors colors) { colors_ = colors; }
    const ButtonColors& Colors() const { return colors_; }

    bool HandlesPress() const override { return true; }
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnPointerClick(PointerEventData&) override;
    void OnPressCancelled(PointerEventData&) override;
    void Tick(const FrameTime& time) override;

protected:
    Color DrawColor() const override;

private:
    Color TargetTint() const;

    Event<> clicked_;
    Event<> pressed_;
    ButtonColors colors_;
    bool interactable_ = true;
    bool held_ = false;
    Color tint_ = Color::White();
    Color fadeFrom_ = Color::White();
    Color fadeTo_ = Color::White();
    float fadeElapsed_ = 0.0f;
};

}  // namespace lumen
