// A pop-up of the menus: a veil over the screen, a plate with a message and buttons, faded in
// and out by its LmhPanelView.
#pragma once

#include <functional>
#include <string>

#include "menus/lmh_panel_view.h"
#include "menus/menu_style.h"

namespace lumen {

class MenuPopup {
public:
    /// `messageKey` is shown localized (none when empty); the plate is `plateSize` at the
    /// screen's centre.
    MenuPopup(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
              const std::string& name, const std::string& messageKey, Vec2 plateSize = {900.0f, 640.0f});

    /// A button on the plate, `position` from its bottom centre; the action runs on a press.
    Button& AddButton(const std::string& name, const std::string& captionKey, Vec2 position,
                      std::function<void()> action, Vec2 size = {380.0f, 120.0f}, Color color = menu_style::kButton);
    /// The message in place of the key given at construction (already localized).
    void SetMessage(const std::string& text) { menu_style::SetText(message, text); }

    void Appear() { view.Appear(); }
    void Disappear() { view.Disappear(); }
    bool Shown() const { return view.Shown(); }

    Element* root = nullptr;
    ImageElement* plate = nullptr;
    TextElement* message = nullptr;
    LmhPanelView view;

private:
    Captions& captions_;
};

}  // namespace lumen
