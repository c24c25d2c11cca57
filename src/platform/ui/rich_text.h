// Rich-text markup to a flat list of styled items: characters, inline sprites, line breaks.
//
// Tags (names ignore case): <b> </b>, <i> </i>, <color=#RRGGBB[AA]> or <color="name"> and
// </color>, <size=N> <size=N%> </size>, <sprite name="x"> (quotes optional), <br>,
// <noparse> </noparse>. Anything else in angle brackets is shown as written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/color.h"

namespace lumen {

struct RichTextStyle {
    bool bold = false;
    bool italic = false;
    std::optional<Color> color;  // none: the text field's colour
    float size = 0.0f;           // absolute size in layout units; 0: the field's size
    float sizeScale = 1.0f;      // relative to the field's size when size is 0

    bool operator==(const RichTextStyle&) const = default;
};

struct RichTextItem {
    enum class Kind { Character, Sprite, LineBreak };
    Kind kind = Kind::Character;
    uint32_t codepoint = 0;
    std::string spriteName;
    RichTextStyle style;
};

class RichText {
public:
    /// Parses UTF-8 text; with markup off every character is taken as written. Bytes that are
    /// not UTF-8 become U+FFFD.
    static std::vector<RichTextItem> Parse(std::string_view text, bool markup = true);
    /// The text without its tags (what a reader sees, sprites left out).
    static std::string StripTags(std::string_view text);
    /// Decodes one code point at pos and advances pos; U+FFFD for a malformed sequence.
    static uint32_t DecodeUtf8(std::string_view text, size_t& pos);
    static void AppendUtf8(std::string& out, uint32_t codepoint);
};

}  // namespace lumen
