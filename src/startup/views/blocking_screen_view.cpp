#include "startup/views/blocking_screen_view.h"

#include "account/user_data_manager.h"
#include "startup/localization_service.h"

namespace lumen {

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
    message.SetOffsets({50.0f, 200.0f}, {-50.0f, -190.0f});
    message.SetWrap(true);
    message.SetAutoSize(26.0f);
    message.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    message.SetColor(Color::FromRgba8(244, 236, 222, 255));
    messageText = &message;

    auto& b = panel.Add<Button>();
    b.SetName("button");
    b.Place({0.5f, 0.0f}, {0.0f, 50.0f}, {520.0f, 120.0f});
    b.SetPivot({0.5f, 0.0f});
    b.SetColor(Color::FromRgba8(196, 150, 74, 255));
    auto& label = b.Add<TextElement>("", 44.0f);
    label.Stretch(10.0f);
    label.SetWrap(false);  // one line, made smaller when it is long
    label.SetAutoSize(24.0f);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(30, 20, 10, 255));
    if (onButton) b.AddListener(std::move(onButton));
    button = &b;
    buttonText = &label;
}

void BlockingScreenView::AddSecondButton(std::string key, std::function<void()> onButton) {
    secondButtonKey_ = std::move(key);
    Element& panel = *button->Parent();
    auto& b = panel.Add<Button>();
    b.SetName("secondButton");
    b.SetPivot({0.5f, 0.0f});
    b.SetColor(Color::FromRgba8(110, 96, 140, 255));
    auto& label = b.Add<TextElement>("", 44.0f);
    label.Stretch(10.0f);
    label.SetWrap(false);  // one line, made smaller when it is long
    label.SetAutoSize(24.0f);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(244, 236, 222, 255));
    if (onButton) b.AddListener(std::move(onButton));
    secondButton = &b;
    secondButtonText = &label;
    // Side by side under the message.
    button->Place({0.5f, 0.0f}, {-215.0f, 50.0f}, {400.0f, 120.0f});
    b.Place({0.5f, 0.0f}, {215.0f, 50.0f}, {400.0f, 120.0f});
}

void BlockingScreenView::Refresh(const BlockingScreen* screen) {
    const bool shown = screen && screen->shown;
    if (!shown) {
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
        if (element->Text() != text) element->SetText(text);
    };
    set(titleText, LocalizationService::GetText(texts_.title));
    set(messageText, message);
    set(buttonText, LocalizationService::GetText(texts_.button));
    if (secondButtonText) set(secondButtonText, LocalizationService::GetText(secondButtonKey_));
}

}  // namespace lumen
