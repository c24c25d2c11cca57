/*
 * Builds a dimmed holder with a centred panel once, then sets its visibility and texts on each
 * refresh. The constructor leaves the labels empty; they are filled only when a refresh shows the
 * screen, because what is stored are localization keys, not wording. The overload that takes a
 * screen picks the message and hands it to the one that takes a string, which updates the
 * elements. A second button is optional and shares the first one's parent, the panel.
 */
#include "startup/views/blocking_screen_view.h"

#include "account/user_data_manager.h"
#include "startup/localization_service.h"

namespace lumen {
namespace {

/// A button of the panel with a one-line label (made smaller when it is long).
Button& MakeButton(Element& panel, const char* name, Color color, Color textColor, std::function<void()> onButton,
                   TextElement*& labelOut) {
    auto& b = panel.Add<Button>();
    b.SetName(name);
    b.SetColor(color);
    auto& label = b.Add<TextElement>("", 44.0f);
    label.Stretch(10.0f);
    label.SetWrap(false);
    label.SetAutoSize(24.0f);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetColor(textColor);
    // With an empty function the button is still drawn and worded, but it gets no listener.
    if (onButton) b.AddListener(std::move(onButton));
    labelOut = &label;
    return b;
}

}  // namespace

BlockingScreenView::BlockingScreenView(Element& parent, std::string name, Texts texts, std::function<void()> onButton)
    : texts_(std::move(texts)) {
    auto& holder = parent.Add<ImageElement>();
    holder.SetName(std::move(name));
    holder.Stretch();
    holder.SetColor(Color(0.0f, 0.0f, 0.0f, 0.75f));
    holder.SetVisible(false);
    root = &holder;

    auto& panel = holder.Add<ImageElement>();
    panel.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 760.0f});
    panel.SetColor(Color::FromRgba8(40, 31, 62, 250));
    // The panel takes no input itself, so a tap beside the buttons falls to the holder, which
    // covers the whole parent.
    panel.SetInputTarget(false);

    auto& title = panel.Add<TextElement>("", 56.0f);
    title.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    title.SetPivot({0.5f, 1.0f});
    title.SetOffsets({40.0f, -170.0f}, {-40.0f, -50.0f});
    title.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    title.SetColor(Color::FromRgba8(232, 186, 96, 255));
    titleText = &title;

    auto& message = panel.Add<TextElement>("", 44.0f);
    message.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    // The margins leave room for the neighbours: the buttons end 170 above the panel's bottom and
    // this text starts at 200; the title ends 170 below the top and this text starts at 190.
    message.SetOffsets({50.0f, 200.0f}, {-50.0f, -190.0f});
    message.SetWrap(true);
    message.SetAutoSize(26.0f);
    message.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    message.SetColor(Color::FromRgba8(244, 236, 222, 255));
    messageText = &message;

    button = &MakeButton(panel, "button", Color::FromRgba8(196, 150, 74, 255), Color::FromRgba8(30, 20, 10, 255),
                         std::move(onButton), buttonText);
    button->Place({0.5f, 0.0f}, {0.0f, 50.0f}, {520.0f, 120.0f});
    button->SetPivot({0.5f, 0.0f});
}

void BlockingScreenView::AddSecondButton(std::string key, std::function<void()> onButton) {
    secondButtonKey_ = std::move(key);
    secondButton = &MakeButton(*button->Parent(), "secondButton", Color::FromRgba8(110, 96, 140, 255),
                               Color::FromRgba8(244, 236, 222, 255), std::move(onButton), secondButtonText);
    // Side by side under the message.
    button->Place({0.5f, 0.0f}, {-215.0f, 50.0f}, {400.0f, 120.0f});
    // Each button is 400 wide and centred 215 from the middle, so they span -415 to -15 and 15 to
    // 415: a gap of 30, within the panel's half-width of 450.
    secondButton->Place({0.5f, 0.0f}, {215.0f, 50.0f}, {400.0f, 120.0f});
    secondButton->SetPivot({0.5f, 0.0f});
}

void BlockingScreenView::Refresh(const BlockingScreen* screen) {
    const bool shown = screen && screen->shown;
    if (!shown) {
        // The empty message is not used: the overload returns as soon as it has hidden the root.
        Refresh(false, std::string());
        return;
    }
    std::string message;
    if (screen->text.empty()) {
        message = LocalizationService::GetText(texts_.message);
    } else {
        message = texts_.screenTextIsKey ? LocalizationService::GetText(screen->text) : screen->text;
    }
    Refresh(true, message);
}

void BlockingScreenView::Refresh(bool shown, const std::string& message) {
    root->SetVisible(shown);
    if (!shown) return;
    // Worded on every frame it is up, so a change of language shows at once.
    auto set = [](TextElement* element, const std::string& text) {
        // Compared first, so a frame with unchanged wording sets nothing.
        if (element->Text() != text) element->SetText(text);
    };
    set(titleText, LocalizationService::GetText(texts_.title));
    set(messageText, message);
    set(buttonText, LocalizationService::GetText(texts_.button));
    // Null until AddSecondButton has run.
    if (secondButtonText) set(secondButtonText, LocalizationService::GetText(secondButtonKey_));
}

}  // namespace lumen
