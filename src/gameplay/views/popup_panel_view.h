// A small message panel with one button, used for the story scene's own pop-ups (no tickets,
// not enough coins, no next episode, the fatal network error) when no richer panel is given.
#pragma once

#include <functional>
#include <string>

#include "gameplay/scene_panels.h"
#include "gameplay/views/view_context.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

class PopupPanelView : public IScenePopup {
public:
    /// `message` and the button labels are localization keys.
    PopupPanelView(const ViewContext& context, Element& parent, std::string name, std::string message,
                   std::string buttonLabel);

    Element* root = nullptr;
    TextElement* messageText = nullptr;
    Button* okButton = nullptr;
    /// A second button (hidden unless given a label).
    Button* secondButton = nullptr;
    int32_t appearCount = 0;

    void Appear() override;
    void Hide();
    bool Shown() const { return root->Visible(); }
    /// Shows the second button with that label and action.
    void SetSecondButton(const std::string& label, std::function<void()> action);
    /// The first button's action after the panel hides (none: it only hides).
    std::function<void()> onOk;

private:
    ViewContext context_;
    TextElement* secondLabel_ = nullptr;
};

}  // namespace lumen
