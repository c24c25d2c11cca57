#include "minigames/mini_game_ui.h"

namespace lumen::MiniGameUi {

ImageElement& Backdrop(Element& root) {
    auto& backdrop = root.Add<ImageElement>();
    backdrop.SetName("backdrop");
    backdrop.Stretch();
    backdrop.SetColor(Color::FromRgba8(16, 14, 30, 235));
    return backdrop;
}

ImageElement& Panel(Element& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size) {
    auto& panel = parent.Add<ImageElement>();
    panel.SetName(name);
    panel.Place(anchor, position, size);
    panel.SetColor(Color::FromRgba8(36, 30, 62, 245));
    return panel;
}

Button& LabelButton(Element& parent, const char* name, const std::string& label, Vec2 anchor, Vec2 position, Vec2 size,
                    float fontSize) {
    auto& button = parent.Add<Button>();
    button.SetName(name);
    button.Place(anchor, position, size);
    button.SetColor(Color::FromRgba8(92, 124, 250, 255));
    auto& text = button.Add<TextElement>(label, fontSize);
    text.Stretch(6.0f);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    return button;
}

TextElement& Label(Element& parent, const std::string& text, float fontSize) {
    auto& label = parent.Add<TextElement>(text, fontSize);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetWrap(true);
    return label;
}

}  // namespace lumen::MiniGameUi
