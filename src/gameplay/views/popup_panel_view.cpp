/*
 * Builds a hidden full-size dimming layer with a message panel and two buttons on it. Appear and
 * Hide only switch the root's visibility, so the controls are built once and reused. The second
 * button stays hidden until SetSecondButton gives it a label and an action.
 */
#include "gameplay/views/popup_panel_view.h"

namespace lumen {
namespace {

// Hands the text element back through `label`, which must not be null, so that callers can set the
// wording later.
Button& MakeButton(Element& parent, const char* name, Vec2 position, TextElement** label) {
    auto& button = parent.Add<Button>();
    button.SetName(name);
    button.Place({0.5f, 0.0f}, position, {380.0f, 120.0f});
    button.SetPivot({0.5f, 0.0f});
    button.SetColor(Color::FromRgba8(196, 150, 74, 255));
    auto& text = button.Add<TextElement>("", 46.0f);
    text.Stretch(10.0f);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(Color::FromRgba8(30, 20, 10, 255));
    *label = &text;
    return button;
}

}  // namespace

PopupPanelView::PopupPanelView(const ViewContext& context, Element& parent, std::string name, std::string message,
                               std::string buttonLabel)
    : context_(context) {
    auto& holder = parent.Add<ImageElement>();
    holder.SetName(std::move(name));
    holder.Stretch();
    holder.SetColor(Color(0.0f, 0.0f, 0.0f, 0.6f));
    holder.SetVisible(false);
    root = &holder;
    auto& panel = holder.Add<ImageElement>();
    panel.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {880.0f, 620.0f});
    panel.SetColor(Color::FromRgba8(28, 22, 44, 245));
    panel.SetInputTarget(false);
    auto& text = panel.Add<TextElement>(context_.Text(message), 50.0f);
    text.SetName("message");
    text.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    // The buttons reach from 50 to 170 above the panel's bottom edge (offset 50, height 120), so a
    // text area starting at 190 clears them by 20.
    text.SetOffsets({50.0f, 190.0f}, {-50.0f, -50.0f});
    text.SetWrap(true);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    messageText = &text;
    TextElement* okLabel = nullptr;
    okButton = &MakeButton(panel, "okButton", {0.0f, 50.0f}, &okLabel);
    okLabel->SetText(context_.Text(buttonLabel));
    // Hiding comes first, so an action that calls Appear again leaves the panel visible. onOk is
    // read at the click and can be set after construction.
    okButton->AddListener([this] {
        Hide();
        if (onOk) onOk();
    });
    secondButton = &MakeButton(panel, "secondButton", {0.0f, 50.0f}, &secondLabel_);
    secondButton->SetVisible(false);
}

void PopupPanelView::Appear() {
    ++appearCount;
    root->SetVisible(true);
}

void PopupPanelView::Hide() { root->SetVisible(false); }

void PopupPanelView::SetSecondButton(const std::string& label, std::function<void()> action) {
    secondLabel_->SetText(context_.Text(label));
    secondButton->SetVisible(true);
    // Drops the action of an earlier call; otherwise one click would run both.
    secondButton->RemoveAllListeners();
    secondButton->AddListener([this, action = std::move(action)] {
        Hide();
        if (action) action();
    });
    // Side by side.
    okButton->SetAnchoredPosition({-210.0f, 50.0f});
    // Centres at -210 and 210 with a width of 380 give spans of -400 to -20 and 20 to 400: a gap
    // of 40 inside the 880 wide panel.
    secondButton->SetAnchoredPosition({210.0f, 50.0f});
}

}  // namespace lumen
