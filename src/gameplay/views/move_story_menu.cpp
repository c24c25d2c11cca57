/*
 * Slides a panel with one routine and watches for idle time with another. ShowPanel and HidePanel
 * replace the running slide, while the auto-hide watcher reads the shared isPanelShown and
 * lastInteractionTime each frame. Without a scheduler the flags change but the panel does not
 * move.
 */
#include "gameplay/views/move_story_menu.h"

#include <algorithm>

namespace lumen {

MoveStoryMenu::MoveStoryMenu(const ViewContext& context, Element& panel, PosStoryMenu side)
    : _posStoryMenuType(side), PanelRectTransform(&panel), context_(context) {
    panelHeight = panel.Size().y;
    SetPositions();
    panel.SetAnchoredPosition(hiddenPosition);
}

MoveStoryMenu::~MoveStoryMenu() {
    // Both routines use this object's members, so they must not outlive it.
    currentSlideCoroutine.Stop();
    autoHide_.Stop();
}

double MoveStoryMenu::Now() const { return context_.clock ? context_.clock->time() : 0.0; }

void MoveStoryMenu::SetPositions() {
    shownPosition = {0.0f, 0.0f};
    // A panel 170 high hides at y = 170 for Up and at y = -170 for Down.
    hiddenPosition = {0.0f, _posStoryMenuType == PosStoryMenu::Up ? panelHeight : -panelHeight};
}

void MoveStoryMenu::ShowPanel() {
    PanelRectTransform->SetVisible(true);
    currentSlideCoroutine.Stop();
    if (context_.scheduler) currentSlideCoroutine = context_.scheduler->Start(Slide(shownPosition, _showEvent, {}));
    isPanelShown = true;
    lastInteractionTime = Now();
    // A watcher still running is kept; the time set just above restarts its count.
    if (context_.scheduler && !autoHide_.IsRunning()) autoHide_ = context_.scheduler->Start(AutoHide());
}

void MoveStoryMenu::HidePanel() {
    currentSlideCoroutine.Stop();
    // The hide event travels with the slide, so showing the panel again midway drops it.
    if (context_.scheduler) currentSlideCoroutine = context_.scheduler->Start(Slide(hiddenPosition, {}, _hideEvent));
    isPanelShown = false;
}

void MoveStoryMenu::TogglePanel() {
    if (isPanelShown) {
        HidePanel();
    } else {
        ShowPanel();
    }
}

void MoveStoryMenu::OnPanelInteracted() { lastInteractionTime = Now(); }

Routine MoveStoryMenu::Slide(Vec2 target, std::function<void()> atStart, std::function<void()> atEnd) {
    if (atStart) atStart();
    // Starting from the present position keeps a reversed slide from jumping.
    const Vec2 start = PanelRectTransform->AnchoredPosition();
    float elapsed = 0.0f;
    while (elapsed < slideDuration) {
        const float t = std::clamp(elapsed / slideDuration, 0.0f, 1.0f);
        PanelRectTransform->SetAnchoredPosition(start + (target - start) * t);
        co_await WaitNextFrame();
        elapsed += context_.DeltaTime();
    }
    PanelRectTransform->SetAnchoredPosition(target);
    if (atEnd) atEnd();
}

Routine MoveStoryMenu::AutoHide() {
    while (isPanelShown) {
        if (Now() - lastInteractionTime > double(autoHideDelay)) {
            HidePanel();
            co_return;
        }
        co_await WaitNextFrame();
    }
}

}  // namespace lumen
