/*
 * Builds a pop-up as a small element tree: a full-screen veil as the root, a plate at its centre,
 * and a message text that fills the plate above the strip kept for buttons. The fading view works
 * on the root, so the veil, the plate and the buttons come and go together.
 */
#include "menus/menu_popup.h"

namespace lumen {
namespace {

Element& MakeRoot(Element& parent, const std::string& name) {
    auto& veil = parent.Add<ImageElement>();
    veil.SetName(name);
    veil.Stretch();
    veil.SetColor(menu_style::kVeil);  // takes the taps meant for what lies under it
    return veil;
}

}  // namespace

// The class declares root before view, so root is already set when the view's initialiser
// dereferences it; keep that order.
MenuPopup::MenuPopup(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
                     const std::string& name, const std::string& messageKey, Vec2 plateSize)
    : root(&MakeRoot(parent, name)), view(*root, scheduler, clock), captions_(captions) {
    plate = &menu_style::AddPlate(*root, "plate", {0.5f, 0.5f}, {0.0f, 0.0f}, plateSize, menu_style::kPlate);
    auto& text = plate->Add<TextElement>("", 48.0f);
    text.SetName("message");
    text.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    text.SetOffsets({50.0f, 190.0f}, {-50.0f, -50.0f});
    text.SetWrap(true);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(menu_style::kText);
    message = &text;
    if (!messageKey.empty()) captions_.Add(text, messageKey);
}

Button& MenuPopup::AddButton(const std::string& name, const std::string& captionKey, Vec2 position,
                             std::function<void()> action, Vec2 size, Color color) {
    // Passes no action here and attaches it below, so an empty action adds no listener. The
    // caption colour follows the button colour: kButtonText on kButton, kText on every other.
    Button& button =
        menu_style::AddButton(*plate, captions_, name, captionKey, {0.5f, 0.0f}, position, size, nullptr, color,
                              color == menu_style::kButton ? menu_style::kButtonText : menu_style::kText);
    if (action) button.AddListener(std::move(action));
    return button;
}

}  // namespace lumen
