/*
 * Turns rich-text items into positioned glyphs and sprites in three passes. The first measures
 * each item into an array, the second cuts that array into index ranges, one per line, and the
 * third stacks the lines downwards from the top and walks a pen along each. The later passes rely
 * on the advances from the first, so kerning has to be settled before any line is broken. Laid
 * glyphs hold plain font pointers, so the caller must keep the font set alive as long as the
 * result.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace lumen {
namespace {

// One item with its resolved font, size and advance. It points into the caller's item list, which
// must stay unchanged during the layout.
struct Measured {
    const RichTextItem* item = nullptr;
    Font* font = nullptr;
    float size = 0.0f;
    float advance = 0.0f;
    SpritePtr sprite;
    bool space = false;
    bool lineBreak = false;
};

float ItemSize(const RichTextStyle& style, float base) {
    // An absolute size wins over the scale: with base 40, a size of 24 gives 24, while no size and
    // a scale of 0.5 gives 20.
    return style.size > 0.0f ? style.size : base * style.sizeScale;
}

// Lines break at plain spaces only; a no-break space keeps its words together.
bool IsSpace(uint32_t cp) { return cp == ' '; }

}  // namespace

float TextLayout::SpriteAdvance(const Sprite& sprite, float fontSize, float spriteScale) {
    if (sprite.height <= 0) return 0.0f;
    // Keeps the image's proportions: a 64 by 32 sprite at font size 40 and scale 1 is 40 high and
    // advances 80.
    return fontSize * spriteScale * float(sprite.width) / float(sprite.height);
}

TextLayoutResult TextLayout::Layout(const std::vector<RichTextItem>& items, const FontSet& fonts,
                                    const SpriteSet* sprites, const TextLayoutSettings& settings, Rect box) {
    TextLayoutResult result;
    // Nothing can be measured without fonts, so the result has no lines, a zero size and no
    // missing sprites.
    if (fonts.Empty()) return result;

    // Measure every item once.
    std::vector<Measured> m;
    m.reserve(items.size());
    const RichTextItem* prev = nullptr;
    for (const RichTextItem& item : items) {
        Measured mi;
        mi.item = &item;
        mi.size = ItemSize(item.style, settings.fontSize);
        mi.font = fonts.For(item.style.bold, item.style.italic).get();
        switch (item.kind) {
            case RichTextItem::Kind::LineBreak: mi.lineBreak = true; break;
            case RichTextItem::Kind::Sprite:
                mi.sprite = sprites ? sprites->Find(item.spriteName) : nullptr;
                if (mi.sprite) {
                    // A sprite that isn't found keeps an advance of 0 and its name is reported
                    // once, however often the text uses it.
                    mi.advance = SpriteAdvance(*mi.sprite, mi.size, settings.spriteScale);
                } else if (std::find(result.missingSprites.begin(), result.missingSprites.end(), item.spriteName) ==
                           result.missingSprites.end()) {
                    result.missingSprites.push_back(item.spriteName);
                }
                break;
            case RichTextItem::Kind::Character:
                mi.space = IsSpace(item.codepoint);
                mi.advance = mi.font->Advance(item.codepoint, mi.size);
                break;
        }
        if (item.kind == RichTextItem::Kind::Character && prev && prev->kind == RichTextItem::Kind::Character &&
            prev->style == item.style && !m.empty()) {
            // Kerning goes into the previous character's advance, so line widths and pen positions
            // both include it. Only neighbours of the same style are kerned; a sprite or line
            // break between them prevents it.
            m.back().advance += mi.font->Kerning(prev->codepoint, item.codepoint, mi.size);
        }
        prev = &item;
        m.push_back(std::move(mi));
    }

    // Break into lines: [begin, end) ranges of m.
    struct Range {
        size_t begin, end;
    };
    std::vector<Range> lines;
    const float maxWidth = settings.wrap ? std::max(box.width, 0.0f) : INFINITY;
    size_t lineStart = 0;
    float lineWidth = 0.0f;  // including trailing spaces
    size_t i = 0;
    while (i < m.size()) {
        if (m[i].lineBreak) {
            lines.push_back({lineStart, i});
            lineStart = i + 1;
            lineWidth = 0.0f;
            ++i;
            continue;
        }
        if (m[i].space) {
            lineWidth += m[i].advance;
            ++i;
            continue;
        }
        // A word: up to the next space or line break.
        size_t wordEnd = i;
        float wordWidth = 0.0f;
        while (wordEnd < m.size() && !m[wordEnd].space && !m[wordEnd].lineBreak) {
            wordWidth += m[wordEnd].advance;
            ++wordEnd;
        }
        // The 0.01 absorbs float rounding, so a box exactly as wide as its text doesn't wrap. In a
        // box 100 wide, a 60 word, a 10 space and a 50 word make 120: the line closes before the
        // second word, which is then tried again on an empty line.
        if (lineWidth + wordWidth <= maxWidth + 0.01f || (lineStart == i && wordWidth <= maxWidth + 0.01f)) {
            lineWidth += wordWidth;
            i = wordEnd;
            continue;
        }
        if (i > lineStart) {
            // Start a new line with this word; the spaces before it stay at the old line's end.
            lines.push_back({lineStart, i});
            lineStart = i;
            lineWidth = 0.0f;
            if (wordWidth <= maxWidth + 0.01f) continue;
        }
        // The word alone is wider than the box: cut it where it overflows.
        while (i < wordEnd) {
            // Requiring i > lineStart puts at least one item on each cut line, so even a box of
            // zero width ends the loop. Four glyphs of 30 in a box of 100 split into three and
            // one, and the text after the word continues behind that one.
            if (lineWidth + m[i].advance > maxWidth + 0.01f && i > lineStart) {
                lines.push_back({lineStart, i});
                lineStart = i;
                lineWidth = 0.0f;
            }
            lineWidth += m[i].advance;
            ++i;
        }
    }
    // Closes the last line even when it holds nothing: an empty text gives one line, and a text
    // ending in a line break gives an empty line after it.
    lines.push_back({lineStart, m.size()});

    // Place lines from the top.
    const Font& baseFont = *fonts.regular;
    float totalHeight = 0.0f;
    std::vector<float> ascents(lines.size()), naturals(lines.size()), heights(lines.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        // Starting from the base font gives empty lines a height and keeps a line of small text
        // from getting lower than a normal one. Larger items can only raise these values.
        float ascent = baseFont.Ascender(settings.fontSize);
        float natural = baseFont.LineHeight(settings.fontSize);
        for (size_t k = lines[li].begin; k < lines[li].end; ++k) {
            const Measured& mi = m[k];
            if (mi.font && !mi.lineBreak) {
                ascent = std::max(ascent, mi.font->Ascender(mi.size));
                natural = std::max(natural, mi.font->LineHeight(mi.size));
            }
        }
        ascents[li] = ascent;
        naturals[li] = natural;
        heights[li] = natural * settings.lineSpacing;
        totalHeight += heights[li];
    }
    float top = box.YMax();
    // Half the free height goes above: a box of 100 with 60 of text starts 20 below the top. Text
    // taller than the box makes this negative and sticks out equally at both ends.
    if (settings.vertical == VerticalAlignment::Middle) top -= (box.height - totalHeight) * 0.5f;
    if (settings.vertical == VerticalAlignment::Bottom) top -= box.height - totalHeight;

    int visibleIndex = 0;
    float widest = 0.0f;
    float lineTop = top;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Range r = lines[li];
        size_t contentEnd = r.end;
        while (contentEnd > r.begin && m[contentEnd - 1].space) --contentEnd;
        float width = 0.0f;
        for (size_t k = r.begin; k < contentEnd; ++k) width += m[k].advance;
        widest = std::max(widest, width);

        TextLine line;
        line.width = width;
        line.height = heights[li];
        // Half the extra leading goes above, so the glyphs sit in the middle of the line.
        line.baseline = lineTop - ascents[li] - (heights[li] - naturals[li]) * 0.5f;
        line.x = box.x;
        if (settings.horizontal == HorizontalAlignment::Center) line.x += (box.width - width) * 0.5f;
        if (settings.horizontal == HorizontalAlignment::Right) line.x += box.width - width;

        float pen = line.x;
        for (size_t k = r.begin; k < r.end; ++k) {
            const Measured& mi = m[k];
            if (mi.lineBreak) continue;
            if (mi.item->kind == RichTextItem::Kind::Sprite) {
                if (mi.sprite) {
                    LaidSprite s;
                    s.sprite = mi.sprite;
                    const float h = mi.size * settings.spriteScale;
                    // Sits on the descender line a little, like a capital letter with a tail.
                    const float bottom = line.baseline + mi.font->Descender(mi.size) * 0.5f;
                    s.rect = {pen, bottom, mi.advance, h};
                    s.color = mi.item->style.color;
                    s.line = int(li);
                    s.index = visibleIndex;
                    result.sprites.push_back(std::move(s));
                }
                // Counted for a missing sprite too, and below for spaces that lay no glyph, so an
                // index follows the order of the items in the text rather than the order of the
                // glyphs drawn.
                ++visibleIndex;
            } else {
                if (!mi.space) {
                    LaidGlyph g;
                    g.codepoint = mi.item->codepoint;
                    g.font = mi.font;
                    g.size = mi.size;
                    g.x = pen;
                    g.baseline = line.baseline;
                    g.color = mi.item->style.color;
                    g.line = int(li);
                    g.index = visibleIndex;
                    result.glyphs.push_back(g);
                }
                ++visibleIndex;
            }
            pen += mi.advance;
        }
        result.lines.push_back(line);
        lineTop -= heights[li];
    }
    result.visibleCount = visibleIndex;
    result.preferredSize = {widest, totalHeight};
    return result;
}

}  // namespace lumen
