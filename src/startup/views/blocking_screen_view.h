// One of the player-data owner's blocking screens on the engine layer (connection lost, update
// required, unexpected error): a full-screen panel with a title, the screen's message and one
// button, or two. It follows a `BlockingScreen` (or a message it is given) and stops every tap
// under it while it is up.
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
        /// Whether the screen's own text is a localization key (a problem such as "Нет связи с
        /// сервером") rather than a text to show as it is ("USK: ...").
        bool screenTextIsKey = false;
    };

    /// Builds the screen under `parent`, hidden. `onButton` is the button's action.
    BlockingScreenView(Element& parent, std::string name, Texts texts, std::function<void()> onButton);

    /// Every frame: shown and worded as `screen` says; hidden when there is no screen.
    void Refresh(const BlockingScreen* screen);
    /// Every frame: shown with this message (already in the player's language), or hidden.
    void Refresh(bool shown, const std::string& message);
    /// A second button beside the first (a localization key and its action).
    void AddSecondButton(std::string key, std::function<void()> onButton);

    ImageElement* root = nullptr;
    TextElement* titleText = nullptr;
    TextElement* messageText = nullptr;
    Button* button = nullptr;
    TextElement* buttonText = nullptr;
    Button* secondButton = nullptr;
    TextElement* secondButtonText = nullptr;

private:
    Texts texts_;
    std::string secondButtonKey_;
};

}  // namespace lumen
