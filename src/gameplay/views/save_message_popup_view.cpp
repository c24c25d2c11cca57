/*
 * Builds a strip along the top edge and ties it to the cut-scene saved event. The event handler
 * only toggles the panel; MoveStoryMenu does the sliding and the timed hiding.
 */
#include "gameplay/views/save_message_popup_view.h"

#include "gameplay/cutscene_save_service.h"
#include "platform/ui/text_element.h"

namespace lumen {

SaveMessagePopupView::SaveMessagePopupView(const ViewContext& context, Element& parent) {
    // A strip along the top edge whose hidden place is just above the screen.
    auto& holder = parent.Add<Element>("SaveMessagePopup");
    holder.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    holder.SetPivot({0.5f, 1.0f});
    holder.SetSizeDelta({0.0f, 170.0f});
    auto& strip = holder.Add<ImageElement>();
    strip.SetName("panel");
    strip.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    strip.SetPivot({0.5f, 1.0f});
    strip.SetColor(Color::FromRgba8(28, 22, 44, 230));
    strip.SetInputTarget(false);
    auto& text = strip.Add<TextElement>("<sprite name=\"check\"> " + context.Text("Сцена сохранена в профиль"), 42.0f);
    text.Stretch(20.0f);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    panel = &strip;
    // Created after the strip's anchors are set, because the constructor reads its height to work
    // out the hidden place.
    _moveComponent = std::make_unique<MoveStoryMenu>(context, strip, PosStoryMenu::Up);
    // Subscribing comes last, since the handler uses _moveComponent.
    SetEnabled(true);
}

// The handler captures this object, so it must be unsubscribed before the members go.
SaveMessagePopupView::~SaveMessagePopupView() { SetEnabled(false); }

void SaveMessagePopupView::SetEnabled(bool enabled) {
    // Keeps a single subscription; a second one would overwrite the id needed to remove the first.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        subscription_ = CutsceneSaveService::OnCutsceneSaved().Subscribe(
            [this](const Cutscene&) { _moveComponent->TogglePanel(); });
    } else {
        CutsceneSaveService::OnCutsceneSaved().Unsubscribe(subscription_);
    }
}

}  // namespace lumen
