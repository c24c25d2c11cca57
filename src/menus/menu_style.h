// The demo's look for the menu's elements: the colours and small builders of texts, buttons
// and plates, so every panel of the menu is made the same way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

/// Texts of the menu that show a fixed key in the current language; they follow a change of
/// language (LocalizationKeyTextSetter::UpdateAll). Owned by the scene's objects.
class Captions {
public:
    Captions();
    ~Captions();
    Captions(const Captions&) = delete;
    Captions& operator=(const Captions&) = delete;

    /// Shows the key's text at once and keeps it in the language.
    void Add(TextElement& text, std::string key);

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace lumen

namespace lumen::menu_style {

inline constexpr Color kBackground = Color::FromRgba8(22, 17, 36, 255);
inline constexpr Color kPlate = Color::FromRgba8(40, 31, 62, 250);
inline constexpr Color kPlateLight = Color::FromRgba8(58, 46, 88, 250);
inline constexpr Color kText = Color::FromRgba8(244, 236, 222, 255);
inline constexpr Color kDimText = Color::FromRgba8(190, 178, 206, 255);
inline constexpr Color kGold = Color::FromRgba8(232, 186, 96, 255);
inline constexpr Color kButton = Color::FromRgba8(196, 150, 74, 255);
inline constexpr Color kButtonText = Color::FromRgba8(30, 20, 10, 255);
inline constexpr Color kQuietButton = Color::FromRgba8(74, 60, 108, 255);
inline constexpr Color kVeil = Color(0.0f, 0.0f, 0.0f, 0.6f);

/// A text at `position` from the parent's centre, wrapped, centred in its box.
TextElement& AddText(Element& parent, const std::string& name, float size, Vec2 position, Vec2 box,
                     Color color = kText);
/// A text showing a localization key (kept in the language by `captions`).
TextElement& AddCaption(Element& parent, Captions& captions, const std::string& name, const std::string& key,
                        float size, Vec2 position, Vec2 box, Color color = kText);
/// A gold button with a centred caption showing `key` (none when empty); `label` receives the
/// caption when given.
Button& AddButton(Element& parent, Captions& captions, const std::string& name, const std::string& key, Vec2 anchor,
                  Vec2 position, Vec2 size, TextElement** label = nullptr, Color color = kButton,
                  Color textColor = kButtonText);
/// A plate that takes no input (decoration).
ImageElement& AddPlate(Element& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                       Color color = kPlate);
/// A black picture whose opacity runs from 1 at one edge to 0 at the other: the shadow at
/// the top (`darkAtTop`) or the bottom edge of a list.
SpritePtr EdgeShade(bool darkAtTop);

/// The text with "{0}", "{1}", ... replaced by the arguments.
std::string Format(std::string text, const std::vector<std::string>& arguments);
/// Sets a text only when it changed (texts are laid out again on every change).
void SetText(TextElement* element, const std::string& text);

}  // namespace lumen::menu_style
