/*
 * Builds controls as children of the given parent and returns references to them for further
 * set-up.
 */
#include "gameplay/views/panel_button.h"

namespace lumen {

Color PanelColour() { return Color::FromRgba8(28, 22, 44, 215); }

Button& PanelButton(Element& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
    auto& button = parent.Add<Button>();
    button.SetName(name);
    button.Place(anchor, position, size);
    // With the pivot on the anchor, anchor {1, 1} and position {-20, -20} leave 20 units to the
    // parent's top and right edges.
    button.SetPivot(anchor);
    button.SetColor(PanelColour());
    return button;
}

TextElement& CentredLabel(Element& parent, const std::string& text, float size) {
    auto& label = parent.Add<TextElement>(text, size);
    label.Stretch(8.0f);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    return label;
}

}  // namespace lumen
