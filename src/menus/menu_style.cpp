/*
 * Builds the menu's text, button and plate elements and ties captions to localization keys.
 * AddCaption and AddButton pass a text with a non-empty key to Captions, which holds one entry per
 * text. An entry's setter writes through a TextTarget back into SetText here, so a change of
 * language and a direct update share the same check for unchanged text.
 */
#include "menus/menu_style.h"

#include <algorithm>

#include "startup/localization_key_text_setter.h"

namespace lumen {
namespace {

// Lets a localization setter read and write a TextElement. It holds a plain reference, so the
// element must outlive the entry.
class TextTarget : public LocalizedTextTarget {
public:
    explicit TextTarget(TextElement& text) : text_(text) {}
    std::string GetText() const override { return text_.Text(); }
    void SetText(const std::string& text) override { menu_style::SetText(&text_, text); }

private:
    TextElement& text_;
};

}  // namespace

// The setter receives the target's address, so target must stay declared first: it is then built
// before the setter and destroyed after it.
struct Captions::Entry {
    Entry(TextElement& text, std::string key) : target(text), setter(&target, std::move(key)) {}
    TextTarget target;
    LocalizationKeyTextSetter setter;
};

Captions::Captions() = default;
// Defined here because destroying the unique_ptrs needs the complete Entry type, which the header
// only declares.
Captions::~Captions() = default;

void Captions::Add(TextElement& text, std::string key) {
    // Each entry has its own allocation, so the address held by its setter stays valid when the
    // vector grows.
    entries_.push_back(std::make_unique<Entry>(text, std::move(key)));
}

}  // namespace lumen

namespace lumen::menu_style {

TextElement& AddText(Element& parent, const std::string& name, float size, Vec2 position, Vec2 box, Color color) {
    auto& text = parent.Add<TextElement>("", size);
    text.SetName(name);
    text.Place({0.5f, 0.5f}, position, box);
    text.SetWrap(true);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(color);
    return text;
}

TextElement& AddCaption(Element& parent, Captions& captions, const std::string& name, const std::string& key,
                        float size, Vec2 position, Vec2 box, Color color) {
    TextElement& text = AddText(parent, name, size, position, box, color);
    if (!key.empty()) captions.Add(text, key);
    return text;
}

Button& AddButton(Element& parent, Captions& captions, const std::string& name, const std::string& key, Vec2 anchor,
                  Vec2 position, Vec2 size, TextElement** label, Color color, Color textColor) {
    auto& button = parent.Add<Button>();
    button.SetName(name);
    button.Place(anchor, position, size);
    button.SetColor(color);
    // The caption scales with the button's height up to 46: a height of 70 gives 29.4, while 110
    // would give 46.2 and is capped.
    auto& text = button.Add<TextElement>("", std::min(46.0f, size.y * 0.42f));
    text.SetName("caption");
    text.Stretch(8.0f);
    text.SetWrap(true);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(textColor);
    if (!key.empty()) captions.Add(text, key);
    if (label) *label = &text;
    return button;
}

ImageElement& AddPlate(Element& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, Color color) {
    auto& plate = parent.Add<ImageElement>();
    plate.SetName(name);
    plate.Place(anchor, position, size);
    plate.SetColor(color);
    plate.SetInputTarget(false);
    return plate;
}

SpritePtr EdgeShade(bool darkAtTop) {
    constexpr int kRows = 32;
    auto image = std::make_shared<Image>();
    image->width = 1;
    image->height = kRows;
    // The new bytes are zero, which leaves the colour black; the loop writes only the fourth byte
    // of each pixel, its opacity.
    image->pixels.resize(size_t(kRows) * 4);
    for (int row = 0; row < kRows; ++row) {
        // Dividing by kRows - 1 makes the last row exactly 1. With darkAtTop, row 0 gets 255, row
        // 15 gets 131 and row 31 gets 0.
        const float fromTop = float(row) / float(kRows - 1);
        image->pixels[size_t(row) * 4 + 3] = uint8_t(255.0f * (darkAtTop ? 1.0f - fromTop : fromTop));
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->image = image;
    sprite->width = 1;
    sprite->height = kRows;
    return sprite;
}

std::string Format(std::string text, const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted argument, so an argument containing its own mark
        // cannot loop forever. Marks without an argument stay in the text.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + arguments[i].size())) {
            text.replace(at, mark.size(), arguments[i]);
        }
    }
    return text;
}

void SetText(TextElement* element, const std::string& text) {
    // A null element is ignored.
    if (element && element->Text() != text) element->SetText(text);
}

}  // namespace lumen::menu_style
