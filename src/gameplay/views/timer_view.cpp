/*
 * Shows a dial whose hand is turned by a coroutine, frame by frame, until the given duration has
 * passed. StartTimer replaces a running countdown, and StopTimerRoutine cancels one, so at most
 * one coroutine moves the hand.
 */
#include "gameplay/views/timer_view.h"

#include "platform/ui/particle_effect.h"

namespace lumen {

TimerView::TimerView(const ViewContext& context, Element& parent) : context_(context) {
    auto& dial = parent.Add<ImageElement>(ParticleEffect::Texture("disc"));
    dial.SetName("timerPrefab");
    dial.Place({0.5f, 1.0f}, {0.0f, -260.0f}, {170.0f, 170.0f});
    dial.SetColor(Color::FromRgba8(250, 244, 230, 235));
    dial.SetVisible(false);
    timerPrefab = &dial;
    auto& hand = dial.Add<ImageElement>();
    hand.SetName("timerHand");
    hand.SetAnchor({0.5f, 0.5f});
    // The pivot at the hand's lower end makes it swing around the dial's centre.
    hand.SetPivot({0.5f, 0.0f});
    hand.SetSizeDelta({10.0f, 70.0f});
    hand.SetColor(Color::FromRgba8(150, 40, 40, 255));
    timerHand = &hand;
}

void TimerView::StartTimer(float duration) {
    _choiceCoroutine.Stop();
    timerPrefab->SetVisible(true);
    if (context_.scheduler) _choiceCoroutine = context_.scheduler->Start(TimerRoutine(duration));
}

void TimerView::StopTimerRoutine() {
    _choiceCoroutine.Stop();
    timerPrefab->SetVisible(false);
}

Routine TimerView::TimerRoutine(float duration) {
    timerHand->SetRotation(0.0f);
    const float start = timerHand->Rotation();
    float elapsed = 0.0f;
    // The time counts from the next frame on, so even a zero timer expires outside the call
    // that started it.
    do {
        co_await WaitNextFrame();
        elapsed += context_.DeltaTime();
        // A duration of zero or less counts as complete, which avoids dividing by zero. Half of
        // the duration puts the hand at -180 degrees.
        timerHand->SetRotation(start - 360.0f * Smoothstep(duration > 0.0f ? elapsed / duration : 1.0f));
    } while (Before(elapsed, duration));
    // Hidden before the event, so listeners of Expired find the dial already gone.
    timerPrefab->SetVisible(false);
    Expired.Raise();
}

}  // namespace lumen
