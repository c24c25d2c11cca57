// A one-line text entry (a promotion code, a player's name): a tap gives it the keyboard
// focus, typed text is appended, Backspace removes the last character, Enter submits and
// lets go of the focus. Shows a placeholder while empty and a blinking caret while focused;
// a text wider than the field scrolls so its end stays in view.
#pragma once

#include <string>

#include "platform/event.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class TextInputField : public ImageElement {
public:
    explicit TextInputField(float fontSize = 44.0f);

    const std::string& Text() const { return text_; }
    /// Sets the text without raising ValueChanged.
    void SetText(std::string text);
    void SetPlaceholder(std::string placeholder);
    /// Most characters (code points) it takes; 0: no limit.
    void SetMaxLength(size_t count) { maxLength_ = count; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool IsFocused() const { return focused_; }

    TextElement& Label() { return *label_; }
    TextElement& Placeholder() { return *placeholder_; }

    Event<const std::string&> ValueChanged;
    /// Enter was pressed.
    Event<const std::string&> Submitted;
    /// The field took (true) or lost (false) the keyboard focus.
    Event<bool> FocusChanged;

    bool AcceptsFocus() const override { return interactable_; }
    bool HandlesPress() const override { return true; }
    void OnFocusChanged(bool focused) override;
    void OnTextInput(const std::string& utf8) override;
    void OnKeyDown(Key key) override;
    void Tick(const FrameTime& time) override;
    void RebuildLayout() override;

private:
    void Refresh();

    std::string text_;
    size_t maxLength_ = 0;
    bool interactable_ = true;
    bool focused_ = false;
    float blink_ = 0.0f;
    Element* viewport_ = nullptr;
    TextElement* label_ = nullptr;
    TextElement* placeholder_ = nullptr;
    ImageElement* caret_ = nullptr;
};

}  // namespace lumen
