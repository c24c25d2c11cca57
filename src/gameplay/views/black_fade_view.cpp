/*
 * Covers the screen with a black image, runs an action behind it and clears it again. While
 * isFading is set, ActionThroughFade has the image's colour to itself; Reveal, which clears a
 * scene that opened dark, gives up as soon as it sees that flag.
 */
#include "gameplay/views/black_fade_view.h"

#include <exception>

#include "platform/debug_log.h"

namespace lumen {

BlackFadeView::BlackFadeView(const ViewContext& context, Element& parent) : context_(context) {
    auto& image = parent.Add<ImageElement>();
    image.SetName("blackFade");
    image.Stretch();
    image.SetColor(seethrough);
    blackFade = &image;
}

Routine BlackFadeView::ActionThroughFade(std::function<void()> action, double darkDelay) {
    // Begins at the present colour, so a screen that is already dark stays dark and does not flash
    // clear.
    const Color start = blackFade->GetColor();
    isFading = true;
    co_await WaitEndOfFrame();

    float elapsed = 0.0f;
    while (Before(elapsed, kPhaseSeconds)) {
        elapsed += context_.DeltaTime();
        blackFade->SetColor(Color::Lerp(start, faded, std::clamp(elapsed / kPhaseSeconds, 0.0f, 1.0f)));
        co_await WaitNextFrame();
    }
    blackFade->SetColor(faded);
    // An error must not leave the routine here: the screen would stay black and isFading would
    // stay set.
    try {
        if (action) action();
    } catch (const std::exception& e) {
        DebugLog::Error(e.what());
    } catch (...) {
        DebugLog::Error("fade: the action failed");
    }
    co_await WaitSeconds(darkDelay);

    elapsed = 0.0f;
    while (Before(elapsed, kPhaseSeconds)) {
        elapsed += context_.DeltaTime();
        blackFade->SetColor(Color::Lerp(faded, seethrough, std::clamp(elapsed / kPhaseSeconds, 0.0f, 1.0f)));
        co_await WaitNextFrame();
    }
    co_await WaitEndOfFrame();
    blackFade->SetColor(seethrough);
    isFading = false;
}

Routine BlackFadeView::Reveal() {
    const Color start = blackFade->GetColor();
    float elapsed = 0.0f;
    while (Before(elapsed, kPhaseSeconds)) {
        // Tested each frame before the colour is written, so the two routines do not fight over
        // it.
        if (isFading) co_return;
        elapsed += context_.DeltaTime();
        blackFade->SetColor(Color::Lerp(start, seethrough, std::clamp(elapsed / kPhaseSeconds, 0.0f, 1.0f)));
        co_await WaitNextFrame();
    }
    // A fade may have started during the last wait, so the flag is tested once more.
    if (!isFading) blackFade->SetColor(seethrough);
}

void BlackFadeView::PerfromActionThroughFade(std::function<void()> action, double darkDelay) {
    // The action runs inside the fade, so without a scheduler it does not run either.
    if (context_.scheduler) context_.scheduler->Start(ActionThroughFade(std::move(action), darkDelay));
}

}  // namespace lumen
