#include "minigames/mini_game_ui.h"

namespace lumen::MiniGameUi {

ImageElement& Backdrop(Element& root) {
    // The whole screen takes the taps, so none reaches the story below; the top band is left
    // clear, so the story's notices (the game's instructions and results) can be read.
    auto& catcher = root.Add<ImageElement>();
    catcher.SetName("tapCatcher");
    catcher.Stretch();
    catcher.SetColor(Color::Clear());
    auto& backdrop = root.Add<ImageElement>();
    backdrop.SetName("backdrop");
    backdrop.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    backdrop.SetOffsets({0.0f, 0.0f}, {0.0f, -kNoticeBand});
    backdrop.SetColor(Color::FromRgba8(16, 14, 30, 240));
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
