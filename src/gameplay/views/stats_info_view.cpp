/*
 * Builds the stats panel once, hidden, and then binds the buttons to OpenView and CloseView. The
 * text is fetched from the view model at each opening, so it is as fresh as that moment and does
 * not follow changes while the panel is open.
 */
#include "gameplay/views/stats_info_view.h"

#include "platform/ui/image_element.h"
#include "startup/program_texts.h"

namespace lumen {

StatsInfoView::StatsInfoView(const ViewContext& context, Element& parent, StatsInfoViewModel& viewModel,
                             Button* openButton)
    : _viewModel(&viewModel), _openViewButton(openButton) {
    // The full-size backdrop is itself a button, and is listed below as a close button.
    auto& panel = parent.Add<Button>();
    panel.SetName("StatsInfoView");
    panel.Stretch();
    panel.SetColor(Color(0.0f, 0.0f, 0.0f, 0.7f));
    // The same colour throughout keeps the backdrop from changing its look when pressed.
    panel.SetColors(ButtonColors{Color(0, 0, 0, 0.7f), Color(0, 0, 0, 0.7f), Color(0, 0, 0, 0.7f), 0.0f});
    panel.SetVisible(false);
    _viewPanel = &panel;
    _closeViewButton.push_back(&panel);
    auto& box = panel.Add<ImageElement>();
    box.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {940.0f, 1100.0f});
    box.SetColor(Color::FromRgba8(28, 22, 44, 245));
    box.SetInputTarget(false);
    auto& title = box.Add<TextElement>(context.Text(ProgramTexts::kStats), 60.0f);
    title.Place({0.5f, 1.0f}, {0.0f, -70.0f}, {900.0f, 100.0f});
    title.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    auto& text = box.Add<TextElement>("", 44.0f);
    text.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    text.SetOffsets({50.0f, 50.0f}, {-50.0f, -150.0f});
    text.SetWrap(true);
    _infoText = &text;
    // Must follow the filling of _closeViewButton, as binding walks that list.
    SetEnabled(true);
}

void StatsInfoView::SetEnabled(bool enabled) {
    // Enabling twice would otherwise add each listener twice.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        if (_openViewButton) _openViewButton->RemoveAllListeners();
        for (Button* close : _closeViewButton) close->RemoveAllListeners();
        return;
    }
    // The open button is optional; without one, OpenView has to be called from elsewhere.
    if (_openViewButton) _openViewButton->AddListener([this] { OpenView(); });
    for (Button* close : _closeViewButton) close->AddListener([this] { CloseView(); });
}

void StatsInfoView::OpenView() {
    if (_isOpened) return;
    _isOpened = true;
    _infoText->SetText(_viewModel->StatsInfo());
    _viewPanel->SetVisible(true);
}

void StatsInfoView::CloseView() {
    _isOpened = false;
    _viewPanel->SetVisible(false);
}

}  // namespace lumen
