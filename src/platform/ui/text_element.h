// A rich-text field: wraps and aligns its text in its rectangle, draws inline sprites from a
// sprite set, and can fit its height to the text.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/font.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/sprite_set.h"
#include "platform/ui/text_layout.h"

namespace lumen {

class TextElement : public Element {
public:
    explicit TextElement(std::string text = {}, float fontSize = 40.0f);

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    float FontSize() const { return settings_.fontSize; }
    void SetFontSize(float size);
    void SetRichText(bool markup);
    void SetWrap(bool wrap);
    void SetAlignment(HorizontalAlignment h, VerticalAlignment v = VerticalAlignment::Top);
    void SetLineSpacing(float factor);
    void SetSpriteScale(float ems);
    /// Another font family than the default one.
    void SetFonts(FontSet fonts);
    /// Another sprite set than the default one for <sprite> tags.
    void SetSpriteSet(SpriteSetPtr sprites);
    /// Shows only the first n characters and sprites (a typing effect); -1 shows all.
    void SetMaxVisibleCharacters(int n) { maxVisible_ = n; }
    int MaxVisibleCharacters() const { return maxVisible_; }
    /// When on, the height follows the text (a list entry that grows with its text).
    void SetFitHeight(bool fit) { fitHeight_ = fit; }
    /// Shrinks the font (down to minSize) until the text fits the rectangle; 0 turns it off.
    /// The font size set stays the largest size tried.
    void SetAutoSize(float minSize) {
        autoSizeMin_ = minSize;
        Invalidate();
    }
    /// The size the text is drawn at (smaller than FontSize() when auto size shrank it).
    float ShownFontSize() const;

    /// The layout for the current rectangle (computed when something changed).
    const TextLayoutResult& Layout() const;
    /// Width of the widest line without wrapping, and the height of the text at the current
    /// width.
    Vec2 PreferredSize() const;

    void Draw(DrawContext& ctx) const override;
    void RebuildLayout() override;

private:
    const FontSet& Fonts() const;
    void Invalidate() { dirty_ = true; }

    std::string text_;
    bool markup_ = true;
    TextLayoutSettings settings_;
    FontSet fonts_;
    SpriteSetPtr sprites_;
    int maxVisible_ = -1;
    bool fitHeight_ = false;
    float autoSizeMin_ = 0.0f;
    mutable float shownSize_ = 0.0f;

    mutable bool dirty_ = true;
    mutable bool itemsDirty_ = true;
    mutable std::vector<RichTextItem> items_;
    mutable TextLayoutResult layout_;
    mutable Rect layoutBox_;
    mutable FontSet layoutFonts_;  // keeps the fonts the layout points into alive
    mutable uint64_t fontGeneration_ = 0;
    mutable uint64_t spriteGeneration_ = 0;  // of the default sprite set, when the text uses it
    mutable std::vector<std::string> reportedMissing_;
};

}  // namespace lumen
