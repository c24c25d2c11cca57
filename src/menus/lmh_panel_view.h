// The fading pop-up that every pop-up of the menus uses: Appear shows the panel at
// `startColor` and fades its opacity group to `faded` over `duration` seconds; Disappear fades
// back and hides it. The two routines do not stop each other. Fades run on unscaled time, so
// a pop-up over a paused story still moves. A disappearing panel lets taps through at once.
#pragma once

#include "platform/game_clock.h"
#include "platform/routine.h"
#include "platform/scheduler.h"
#include "platform/ui/element.h"

namespace lumen {

class LmhPanelView {
public:
    /// `panel` is hidden at once; it and the scheduler must outlive this object's routines
    /// (they are the scene's).
    LmhPanelView(Element& panel, Scheduler& scheduler, const GameClock& clock);

    /// The opacity when hidden, when shown, and the seconds of a fade.
    float startColor = 0.0f;
    float faded = 1.0f;
    float duration = 0.3f;

    void Appear();
    void Disappear();

    Element& Panel() const { return panel_; }
    /// Visible (also while it fades out).
    bool Shown() const { return panel_.Visible(); }
    /// Appear calls so far (what tests and scripts look at).
    int appearCount = 0;

private:
    Routine AppearRoutine();
    Routine DisappearRoutine();

    Element& panel_;
    Scheduler& scheduler_;
    const GameClock& clock_;
};

}  // namespace lumen
