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
    label.SetAutoSize(24.0f);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(30, 20, 10, 255));
    if (onButton) b.AddListener(std::move(onButton));
    button = &b;
    buttonText = &label;
}

void BlockingScreenView::Refresh(const BlockingScreen* screen) {
    const bool shown = screen && screen->shown;
    root->SetVisible(shown);
    if (!shown) return;
    // Worded on every frame it is up, so a change of language shows at once.
    auto set = [](TextElement* element, const std::string& text) {
        if (element->Text() != text) element->SetText(text);
    };
    set(titleText, LocalizationService::GetText(texts_.title));
    set(messageText, screen->text.empty() ? LocalizationService::GetText(texts_.message) : screen->text);
    set(buttonText, LocalizationService::GetText(texts_.button));
}

}  // namespace lumen
