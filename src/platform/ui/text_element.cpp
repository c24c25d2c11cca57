/*
 * Lays out and draws a text with inline sprites, doing the costly work lazily. Setters store a
 * value and invalidate; Layout then parses and lays out when something it depends on has changed,
 * and otherwise returns the kept result. Measuring, height fitting and drawing all go through
 * Layout, so they agree on one result. Fonts and sprites fall back to the shared defaults, whose
 * generation counters are part of the check.
 */
#include "platform/ui/text_element.h"

#include <algorithm>
#include <cmath>

#include "platform/debug_log.h"
#include "platform/ui/draw_context.h"

namespace lumen {

TextElement::TextElement(std::string text, float fontSize) : Element("Text"), text_(std::move(text)) {
    settings_.fontSize = fontSize;
    SetSizeDelta({400, 60});
}

void TextElement::SetText(std::string text) {
    // Setting the same text again, as a per-frame update may do, keeps the current layout.
    if (text == text_) return;
    text_ = std::move(text);
    // Parsed items depend on the text and the markup switch alone; the other setters leave this
    // flag, and the items are reused.
    itemsDirty_ = true;
    Invalidate();
}

void TextElement::SetFontSize(float size) {
    settings_.fontSize = size;
    Invalidate();
}
void TextElement::SetRichText(bool markup) {
    markup_ = markup;
    itemsDirty_ = true;
    Invalidate();
}
void TextElement::SetWrap(bool wrap) {
    settings_.wrap = wrap;
    Invalidate();
}
void TextElement::SetAlignment(HorizontalAlignment h, VerticalAlignment v) {
    settings_.horizontal = h;
    settings_.vertical = v;
    Invalidate();
}
void TextElement::SetLineSpacing(float factor) {
    settings_.lineSpacing = factor;
    Invalidate();
}
void TextElement::SetSpriteScale(float ems) {
    settings_.spriteScale = ems;
    Invalidate();
}
void TextElement::SetFonts(FontSet fonts) {
    fonts_ = std::move(fonts);
    Invalidate();
}
void TextElement::SetSpriteSet(SpriteSetPtr sprites) {
    sprites_ = std::move(sprites);
    Invalidate();
}

const FontSet& TextElement::Fonts() const { return fonts_.Empty() ? FontLibrary::Default() : fonts_; }

// The kept result holds while the element is not dirty and the box, font generation and sprite
// generation are unchanged. With a set of its own the sprite generation is compared with itself,
// so replacing the default set costs this text nothing.
const TextLayoutResult& TextElement::Layout() const {
    const Rect box = LocalRect();
    const uint64_t generation = FontLibrary::Generation();
    // A text without a set of its own follows the default set when it is replaced.
    const uint64_t spriteGeneration = sprites_ ? spriteGeneration_ : SpriteSet::DefaultGeneration();
    if (!dirty_ && box == layoutBox_ && generation == fontGeneration_ && spriteGeneration == spriteGeneration_) {
        return layout_;
    }
    fontGeneration_ = generation;
    spriteGeneration_ = spriteGeneration;
    layoutFonts_ = Fonts();
    if (itemsDirty_) {
        items_ = RichText::Parse(text_, markup_);
        itemsDirty_ = false;
    }
    const SpriteSetPtr sprites = sprites_ ? sprites_ : SpriteSet::Default();
    layout_ = TextLayout::Layout(items_, layoutFonts_, sprites.get(), settings_, box);
    shownSize_ = settings_.fontSize;
    if (autoSizeMin_ > 0.0f && autoSizeMin_ < settings_.fontSize) {
        // The 0.01 slack keeps rounding errors from counting as overflow.
        auto fits = [&](const TextLayoutResult& l) {
            if (l.preferredSize.y > box.height + 0.01f) return false;
            for (const TextLine& line : l.lines) {
                if (line.width > box.width + 0.01f) return false;
            }
            return true;
        };
        if (!fits(layout_)) {
            // Halving steps between the smallest and the set size, then the best that fits.
            float lo = autoSizeMin_, hi = settings_.fontSize;
            TextLayoutSettings s = settings_;
            s.fontSize = lo;
            TextLayoutResult best = TextLayout::Layout(items_, layoutFonts_, sprites.get(), s, box);
            // `best` is the layout at size lo throughout. From 20 to 40 it tries 30 first; if that
            // fits the range becomes 30 to 40, else 20 to 30, and six tries bring the gap to about
            // 0.31. If even the smallest size overflows, that size is used all the same.
            for (int i = 0; i < 8 && hi - lo > 0.5f; ++i) {
                s.fontSize = (lo + hi) * 0.5f;
                TextLayoutResult attempt = TextLayout::Layout(items_, layoutFonts_, sprites.get(), s, box);
                if (fits(attempt)) {
                    lo = s.fontSize;
                    best = std::move(attempt);
                } else {
                    hi = s.fontSize;
                }
            }
            layout_ = std::move(best);
            shownSize_ = lo;
        }
    }
    layoutBox_ = box;
    dirty_ = false;
    for (const std::string& name : layout_.missingSprites) {
        // Layouts are redone often, so a name already reported by this element is not logged
        // again.
        if (std::find(reportedMissing_.begin(), reportedMissing_.end(), name) != reportedMissing_.end()) continue;
        reportedMissing_.push_back(name);
        DebugLog::Warning("text: no sprite \"" + name + "\" in the sprite set");
    }
    return layout_;
}

// The size is worked out by Layout, so that must run first.
float TextElement::ShownFontSize() const {
    (void)Layout();
    return shownSize_;
}

Vec2 TextElement::PreferredSize() const {
    // Also brings items_ up to date, which the second layout below relies on.
    const TextLayoutResult& l = Layout();
    float width = l.preferredSize.x;
    // Wrapped lines are limited by the current box, so the natural width is measured with wrapping
    // off; the height stays that of the wrapped text.
    if (settings_.wrap) {
        TextLayoutSettings unwrapped = settings_;
        unwrapped.wrap = false;
        const SpriteSetPtr sprites = sprites_ ? sprites_ : SpriteSet::Default();
        width = TextLayout::Layout(items_, Fonts(), sprites.get(), unwrapped, LocalRect()).preferredSize.x;
    }
    return {width, l.preferredSize.y};
}

void TextElement::RebuildLayout() {
    if (!fitHeight_) return;
    const float h = Layout().preferredSize.y;
    // Resizing changes the box and so calls for another layout; ignoring tiny differences lets the
    // height settle.
    if (std::fabs(Size().y - h) > 0.01f) {
        Vec2 s = Size();
        s.y = h;
        SetSize(s);
    }
}

void TextElement::Draw(DrawContext& ctx) const {
    const TextLayoutResult& l = Layout();
    const Color base = GetColor();
    const Vec2 ps = ctx.PixelScale();
    // The lower bound keeps the scale above zero.
    const float pixelScale = std::max(ps.y, 1e-4f);
    const AffineTransform& t = ctx.LocalToScreen();
    // Snapping divides by t.a and t.d, and suits only an upright, unmirrored text: own y runs up
    // while screen y runs down, hence the negative d.
    const bool snap = t.IsAxisAligned() && t.a > 0.0f && t.d < 0.0f;

    for (const LaidSprite& s : l.sprites) {
        // Sprites and glyphs are cut off by the same limit: 3 draws indexes 0 to 2, 0 draws
        // nothing, a negative value draws everything. The layout still covers the whole text, so
        // nothing shifts as more is revealed.
        if (maxVisible_ >= 0 && s.index >= maxVisible_) continue;
        const Sprite& sp = *s.sprite;
        // Sprites keep their own colours and take only the opacity from the text and its markup.
        const Color c = Color::White().WithAlpha(base.a * (s.color ? s.color->a : 1.0f));
        ctx.AddQuad(sp.image, 0, {float(sp.x), float(sp.y), float(sp.width), float(sp.height)}, s.rect, c);
    }
    for (const LaidGlyph& g : l.glyphs) {
        if (maxVisible_ >= 0 && g.index >= maxVisible_) continue;
        // Glyphs are rasterized at their size on screen: size 36 at scale 1.5 asks for 54 pixels,
        // and each of those is 36/54, about 0.67, own units wide.
        const int px = std::max(1, int(std::lround(g.size * pixelScale)));
        const GlyphBitmap* bm = g.font->Glyph(g.codepoint, px);
        if (!bm) continue;
        const float unit = g.size / float(px);  // own units per glyph pixel
        float x = g.x + bm->left * unit;
        float top = g.baseline + bm->top * unit;
        if (snap) {
            // Whole screen pixels keep small glyphs crisp.
            const Vec2 sp = t.Apply({x, top});
            // The screen error is turned back into own units: with a = 2, a left edge at 10.3
            // moves by -0.3 / 2 = -0.15. For d = -2, a top at 20.4 moves by -0.4 / -2 = 0.2.
            x += (std::round(sp.x) - sp.x) / t.a;
            top += (std::round(sp.y) - sp.y) / t.d;
        }
        const Rect rect{x, top - bm->source.height * unit, bm->source.width * unit, bm->source.height * unit};
        // A markup colour replaces the element's colour, but the opacities multiply, so fading the
        // element fades coloured parts too: 0.5 and 0.8 give 0.4.
        Color c = g.color ? Color{g.color->r, g.color->g, g.color->b, g.color->a * base.a} : base;
        ctx.AddQuad(bm->page, *bm->pageRevision, bm->source, rect, c);
    }
}

}  // namespace lumen
