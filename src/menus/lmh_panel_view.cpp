/*
 * Runs each fade as a scheduler routine that adds up unscaled frame time and sets the panel's
 * group opacity from it. Appear prepares the panel at once and leaves the fade to its routine;
 * Disappear gives up input at once and leaves hiding to the end of its routine.
 */
#include "menus/lmh_panel_view.h"

#include <algorithm>

namespace lumen {

LmhPanelView::LmhPanelView(Element& panel, Scheduler& scheduler, const GameClock& clock)
    : panel_(panel), scheduler_(scheduler), clock_(clock) {
    panel_.SetVisible(false);
    panel_.SetGroupAlpha(startColor);
}

void LmhPanelView::Appear() {
    ++appearCount;
    // Undoes what an earlier Disappear switched off.
    panel_.Group().interactable = true;
    panel_.Group().blocksInput = true;
    panel_.SetGroupAlpha(startColor);
    panel_.SetVisible(true);
    scheduler_.Start(AppearRoutine());
}

void LmhPanelView::Disappear() {
    // On its way out the panel takes no more taps: they reach what it uncovers.
    panel_.Group().interactable = false;
    panel_.Group().blocksInput = false;
    scheduler_.Start(DisappearRoutine());
}

Routine LmhPanelView::AppearRoutine() {
    panel_.SetGroupAlpha(startColor);
    panel_.SetVisible(true);
    // The clock of the fade starts only after these waits, at the starting opacity.
    co_await WaitEndOfFrame();
    co_await WaitNextFrame();
    for (float t = 0.0f; t < duration;) {
        t += float(clock_.unscaledDeltaTime());
        // Halfway, at 0.15 of 0.3 seconds, the default colours give 0.5.
        panel_.SetGroupAlpha(startColor + (faded - startColor) * std::clamp(t / duration, 0.0f, 1.0f));
        if (t >= duration) break;
        co_await WaitNextFrame();
    }
    panel_.SetGroupAlpha(faded);
}

Routine LmhPanelView::DisappearRoutine() {
    for (float t = 0.0f; t < duration;) {
        t += float(clock_.unscaledDeltaTime());
        panel_.SetGroupAlpha(faded + (startColor - faded) * std::clamp(t / duration, 0.0f, 1.0f));
        if (t >= duration) break;
        co_await WaitNextFrame();
    }
    co_await WaitEndOfFrame();
    panel_.SetGroupAlpha(startColor);
    panel_.SetVisible(false);
}

}  // namespace lumen
