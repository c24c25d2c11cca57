// Lays rich-text items out in a box: line breaking at spaces (and inside a word that is wider
// than the box), inline sprites one em high, horizontal and vertical alignment.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/image.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/rect.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/sprite_set.h"

namespace lumen {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextLayoutSettings {
    float fontSize = 40.0f;
    bool wrap = true;
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
    float lineSpacing = 1.0f;  // multiplies the font's line height
    float spriteScale = 1.0f;  // inline sprite height in ems
};

struct LaidGlyph {
    uint32_t codepoint = 0;
    Font* font = nullptr;
    float size = 0.0f;
    float x = 0.0f;         // pen position, box space
    float baseline = 0.0f;  // box space, y up
    std::optional<Color> color;
    int line = 0;
    int index = 0;  // order among visible items (characters and sprites)
};

struct LaidSprite {
    SpritePtr sprite;
    Rect rect;  // box space, y up
    std::optional<Color> color;
    int line = 0;
    int index = 0;
};

struct TextLine {
    float width = 0.0f;  // without trailing spaces
    float x = 0.0f;      // left edge after alignment
    float baseline = 0.0f;
    float height = 0.0f;
};

struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs;  // spaces are left out
    std::vector<LaidSprite> sprites;
    std::vector<TextLine> lines;
    std::vector<std::string> missingSprites;
    Vec2 preferredSize;    // widest line, total height
    int visibleCount = 0;  // characters (spaces included) and sprites
};

class TextLayout {
public:
    /// Lays the items out in `box` (own space of the text element). Without wrapping lines
    /// only break where the text says so.
    static TextLayoutResult Layout(const std::vector<RichTextItem>& items, const FontSet& fonts,
                                   const SpriteSet* sprites, const TextLayoutSettings& settings, Rect box);
    /// The advance of one inline sprite at that font size.
    static float SpriteAdvance(const Sprite& sprite, float fontSize, float spriteScale = 1.0f);
};

}  // namespace lumen
