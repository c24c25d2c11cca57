// One of the player-data owner's blocking screens on the engine layer (connection lost, update
// required, unexpected error): a full-screen panel with a title, the screen's message and one
// button. It follows a `BlockingScreen` and stops every tap under it while it is up.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

struct BlockingScreen;

class BlockingScreenView {
public:
    struct Texts {
        /// Localization keys; the message comes from the screen itself, or `message` when
        /// the screen has none.
        std::string title;
        std::string message;
        std::string button;
    };

    /// Builds the screen under `parent`, hidden. `onButton` is the button's action.
    BlockingScreenView(Element& parent, std::string name, Texts texts, std::function<void()> onButton);

    /// Every frame: shown and worded as `screen` says; hidden when there is no screen.
    void Refresh(const BlockingScreen* screen);

    ImageElement* root = nullptr;
    TextElement* titleText = nullptr;
    TextElement* messageText = nullptr;
    Button* button = nullptr;
    TextElement* buttonText = nullptr;

private:
    Texts texts_;
};

}  // namespace lumen
