// The full-screen black fade through which the story switches scenes: one second to dark, the
// action, a dark pause, one second back.
#pragma once

#include <functional>

#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/image_element.h"

namespace lumen {

class BlackFadeView {
public:
    static constexpr float kPhaseSeconds = 1.0f;

    BlackFadeView(const ViewContext& context, Element& parent);

    ImageElement* blackFade = nullptr;
    Color seethrough{0.0f, 0.0f, 0.0f, 0.0f};
    Color faded{0.0f, 0.0f, 0.0f, 1.0f};
    bool isFading = false;

    /// Darkens, runs `action` (an error it throws is logged), waits `darkDelay` seconds, clears.
    Routine ActionThroughFade(std::function<void()> action, double darkDelay);
    /// The same, started without being awaited.
    void PerfromActionThroughFade(std::function<void()> action, double darkDelay);

    /// Fully dark at once: a scene opens in black, so the loading screen hands over to the first
    /// fade and not to a stage that is still being set up.
    void StartDark() { blackFade->SetColor(faded); }
    /// Dark (or darkening) while no fade runs: only a scene that opened dark.
    bool LeftDark() const { return !isFading && blackFade->GetColor().a > 0.0f; }
    /// One second back to clear; gives way at once to a fade that starts meanwhile.
    Routine Reveal();

private:
    ViewContext context_;
};

}  // namespace lumen
