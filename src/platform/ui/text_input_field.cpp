/*
 * Keeps the typed text in one string and mirrors it into a label, with a placeholder and a caret
 * beside it in a clipping viewport. Typed characters and Backspace change the string, then call
 * Refresh, then raise ValueChanged, so listeners find the label already updated. Focus starts the
 * blink clock that Tick advances, and RebuildLayout places label and caret from the measured text
 * width.
 */
#include "platform/ui/text_input_field.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/frame_time.h"
#include "platform/ui/input_system.h"

namespace lumen {
namespace {

size_t CodePoints(const std::string& s) {
    size_t n = 0, pos = 0;
    while (pos < s.size()) {
        RichText::DecodeUtf8(s, pos);
        ++n;
    }
    return n;
}

/// Removes the last whole UTF-8 character.
void PopCodePoint(std::string& s) {
    if (s.empty()) return;
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

}  // namespace

TextInputField::TextInputField(float fontSize) {
    SetName("TextInputField");
    SetSizeDelta({600, fontSize * 1.8f});
    auto& viewport = Add<Element>("Viewport");
    viewport.Stretch(16);
    viewport.SetClipsChildren(true);
    viewport_ = &viewport;
    placeholder_ = &viewport.Add<TextElement>("", fontSize);
    placeholder_->SetRichText(false);
    placeholder_->SetWrap(false);
    placeholder_->SetColor({0.5f, 0.5f, 0.55f, 1.0f});
    placeholder_->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    placeholder_->Stretch();
    label_ = &viewport.Add<TextElement>("", fontSize);
    label_->SetRichText(false);  // what the player types is shown as typed
    label_->SetWrap(false);
    label_->SetColor({0.1f, 0.1f, 0.12f, 1.0f});
    label_->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    label_->SetAnchors({0, 0}, {0, 1});
    label_->SetPivot({0, 0.5f});
    label_->SetOffsets({0, 0}, {4000, 0});
    caret_ = &viewport.Add<ImageElement>();
    caret_->SetInputTarget(false);
    caret_->SetColor({0.15f, 0.35f, 0.9f, 1.0f});
    caret_->SetAnchors({0, 0.5f}, {0, 0.5f});
    caret_->SetPivot({0, 0.5f});
    caret_->SetSizeDelta({3, fontSize * 1.1f});
    caret_->SetVisible(false);
    // Has to come last: Refresh uses label_ and placeholder_, which are null until the lines above
    // set them.
    Refresh();
}

void TextInputField::SetText(std::string text) {
    text_ = std::move(text);
    Refresh();
}

void TextInputField::SetPlaceholder(std::string placeholder) {
    placeholder_->SetText(std::move(placeholder));
    Refresh();
}

void TextInputField::Refresh() {
    label_->SetText(text_);
    placeholder_->SetVisible(text_.empty());
}

void TextInputField::OnFocusChanged(bool focused) {
    focused_ = focused;
    blink_ = 0.0f;
    caret_->SetVisible(focused);
    FocusChanged.Raise(focused);
}

void TextInputField::OnTextInput(const std::string& utf8) {
    if (!interactable_) return;
    std::string added;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const uint32_t cp = RichText::DecodeUtf8(utf8, pos);
        if (cp < 0x20 || cp == 0x7F) continue;  // control characters are not text
        // Counts code points, not bytes. With a limit of 10 and 8 already held, "abc" adds "a" and
        // "b" and drops the rest. SetText does not apply this limit.
        if (maxLength_ > 0 && CodePoints(text_) + CodePoints(added) >= maxLength_) break;
        RichText::AppendUtf8(added, cp);
    }
    if (added.empty()) return;
    text_ += added;
    Refresh();
    ValueChanged.Raise(text_);
}

void TextInputField::OnKeyDown(Key key) {
    if (!interactable_) return;
    if (key == Key::Backspace && !text_.empty()) {
        PopCodePoint(text_);
        Refresh();
        ValueChanged.Raise(text_);
    } else if (key == Key::Enter) {
        // A copy, so a Submitted handler can clear or replace the field's text and still read what
        // was submitted.
        const std::string submitted = text_;
        Submitted.Raise(submitted);
    }
}

void TextInputField::Tick(const FrameTime& time) {
    if (!focused_) return;
    blink_ += time.unscaledDeltaTime;
    caret_->SetVisible(std::fmod(blink_, 1.0f) < 0.5f);
    // The caret's next blink.
    RequestFrameAt(time.unscaledTime + (0.5 - std::fmod(blink_, 0.5)));
}

void TextInputField::RebuildLayout() {
    // The caret sits after the text; a long text moves left so its end stays in view.
    const float width = label_->PreferredSize().x;
    // Keeps 6 units for the 2 unit gap and the 3 unit caret. In a viewport 300 wide, a 400 wide
    // text shifts by 294 - 400 = -106 and the caret lands at 296; a 100 wide text stays at 0 with
    // the caret at 102.
    const float room = viewport_->Size().x - 6.0f;
    const float shift = std::min(0.0f, room - width);
    Vec2 p = label_->AnchoredPosition();
    p.x = shift;
    label_->SetAnchoredPosition(p);
    caret_->SetAnchoredPosition({shift + width + 2.0f, 0});
}

}  // namespace lumen
