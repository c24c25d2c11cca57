// The dial timer of a timed choice: the hand makes one clockwise turn, then Expired is raised.
#pragma once

#include "gameplay/views/view_context.h"
#include "platform/event.h"
#include "platform/routine.h"
#include "platform/ui/image_element.h"

namespace lumen {

class TimerView {
public:
    TimerView(const ViewContext& context, Element& parent);

    Element* timerPrefab = nullptr;
    Element* timerHand = nullptr;
    RoutineHandle _choiceCoroutine;
    Event<> Expired;

    void StartTimer(float duration);
    /// Stops the timer and hides it without raising Expired.
    void StopTimerRoutine();
    bool IsRunning() const { return _choiceCoroutine.IsRunning(); }

private:
    Routine TimerRoutine(float duration);

    ViewContext context_;
};

}  // namespace lumen
