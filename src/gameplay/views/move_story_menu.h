// Slides a panel between its hidden place (above or below the screen edge) and its shown place,
// in a straight line at even speed, and hides it again a few seconds after the last touch. The
// in-story menu and the "saved" pop-up of cut-scenes ride on it.
#pragma once

#include <functional>

#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/element.h"

namespace lumen {

enum class PosStoryMenu { Up = 0, Down = 1 };

class MoveStoryMenu {
public:
    /// Moves `panel`'s anchored position; the panel is placed hidden at once.
    MoveStoryMenu(const ViewContext& context, Element& panel, PosStoryMenu side);
    ~MoveStoryMenu();
    MoveStoryMenu(const MoveStoryMenu&) = delete;
    MoveStoryMenu& operator=(const MoveStoryMenu&) = delete;

    PosStoryMenu _posStoryMenuType = PosStoryMenu::Up;
    Element* PanelRectTransform = nullptr;
    float slideDuration = 0.3f;
    float autoHideDelay = 3.0f;
    /// Run when a slide in begins, and when a slide out ends.
    std::function<void()> _showEvent;
    std::function<void()> _hideEvent;
    Vec2 hiddenPosition;
    Vec2 shownPosition;
    float panelHeight = 0.0f;
    bool isPanelShown = false;
    RoutineHandle currentSlideCoroutine;
    /// Game seconds since the start at the last touch.
    double lastInteractionTime = 0.0;

    void ShowPanel();
    void HidePanel();
    void TogglePanel();
    /// A touch on the panel: the auto-hide counts from now.
    void OnPanelInteracted();
    /// The two places again from the panel's height, without moving it.
    void SetPositions();

private:
    Routine Slide(Vec2 target, std::function<void()> atStart, std::function<void()> atEnd);
    Routine AutoHide();
    double Now() const;

    ViewContext context_;
    RoutineHandle autoHide_;
};

}  // namespace lumen
