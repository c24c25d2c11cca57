// The story scene while the player reads: once a line is typed out (or a title, the options or
// the end panel waits for a tap) and nothing moves, the engine asks for no frame, so the
// program's loop can wait for input; what moves (typing, a fade) gets its frames in time.
#include <algorithm>

#include <gtest/gtest.h>

#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/end_panel_view.h"
#include "gameplay/views/title_view.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

constexpr double kDisplayFrame = 1.0 / 60.0;

/// One frame as the program's loop makes it: at the display's pace when the engine wants the
/// next frame now; otherwise, when its wake-up time comes, the time waited in a frame of its own
/// and then one frame at the display's pace.
void LoopFrame(StoryHarness& h) {
    const FrameDemand demand = h.app.GetEngine().NextFrameDemand();
    const double now = h.app.GetEngine().Clock().unscaledTime();
    const double wait = demand.now ? kDisplayFrame : std::max(kDisplayFrame, demand.wakeAt - now);
    if (wait > 2.0 * kDisplayFrame) {
        h.Step(wait - kDisplayFrame);
        h.Step(kDisplayFrame);
    } else {
        h.Step(wait);
    }
}

/// Whether, run as the loop runs it, the screen comes to rest within `seconds` and stays so:
/// eight frames in a row that want no next frame and draw nothing new.
bool BecomesStill(StoryHarness& h, double seconds) {
    Engine& engine = h.app.GetEngine();
    const double until = engine.Clock().unscaledTime() + seconds;
    for (int still = 0; engine.Clock().unscaledTime() < until;) {
        LoopFrame(h);
        still = engine.NextFrameDemand().now || engine.LastFrameDrawn() ? 0 : still + 1;
        if (still == 8) return true;
    }
    return false;
}

TEST(IdleFrames, EveryScreenThatWaitsForTheReaderAsksForNoFrames) {
    struct Case {
        const char* name;
        const char* script;
        std::function<bool(StoryHarness&)> reached;
    };
    const Case cases[] = {
        {"a typed-out line on a background with music",
         "#F, room\nAlex: A line long enough to be typed for a while.\nBob: Next.\n",
         [](StoryHarness& h) { return h.readyCount > 0 && !h.scene().leftDialog->IsTyping; }},
        {"the options of a choice", "Alex: Pick one.\n* [Left]\n  Alex: Left.\n* [Right]\n  Alex: Right.\n",
         [](StoryHarness& h) {
             return h.readyCount > 0 && h.scene().gameState->GetCurrentFrame()->type == FrameType::CHOICE;
         }},
        {"a title card waiting for its taps", "#TITR, room, Chapter one\nAlex: After.\n",
         [](StoryHarness& h) { return h.scene().titleView->allowClick && !h.scene().titleView->ended; }},
        {"the end panel", "Alex: Last line.\n#X, 1\n",
         [](StoryHarness& h) {
             if (h.readyCount > 0 && h.scene().gameState->GetCurrentFrame()->type != FrameType::NON_CONTSRUCTED &&
                 !h.controller().IsShowing() && !h.scene().endPanelView->episodeEndWindow->Visible())
                 h.controller().ProceedClick();
             return h.scene().endPanelView->episodeEndWindow->Visible() && !h.scene().blackFadeView->isFading;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryHarness h;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.WriteScript("S1E1", c.script);
        h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
        ASSERT_TRUE(h.StepUntil([&] { return c.reached(h); }, 30.0, 1.0 / 60.0));
        EXPECT_TRUE(BecomesStill(h, 10.0));
    }
}

// What moves keeps its pace when frames come only as the engine asks for them: the opening
// fade and the typing of a line take as long as with a frame at the display's pace.
TEST(IdleFrames, FadesAndTypingKeepTheirTimesWhenFramesComeOnDemand) {
    struct Times {
        double fadeStarted = -1.0, fadeEnded = -1.0;
        double typingStarted = -1.0, typed = -1.0;
        int frames = 0;
    };
    auto play = [](bool onDemand) {
        StoryHarness h;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.WriteScript("S1E1", "#F, room\nAlex: A line long enough to be typed for a while.\n");
        h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
        Times times;
        bool faded = false, typing = false;
        for (double t = 0; t < 20.0 && times.typed < 0; t = h.app.GetEngine().Clock().unscaledTime()) {
            if (onDemand)
                LoopFrame(h);
            else
                h.Step(kDisplayFrame);
            ++times.frames;
            const double now = h.app.GetEngine().Clock().unscaledTime();
            if (h.scene().blackFadeView->isFading && !faded) times.fadeStarted = now;
            if (h.scene().blackFadeView->isFading) faded = true;
            if (faded && times.fadeEnded < 0 && !h.scene().blackFadeView->isFading) times.fadeEnded = now;
            if (h.scene().leftDialog->IsTyping && !typing) times.typingStarted = now;
            if (h.scene().leftDialog->IsTyping) typing = true;
            if (typing && !h.scene().leftDialog->IsTyping) times.typed = now;
        }
        return times;
    };
    const Times paced = play(false), onDemand = play(true);
    ASSERT_GT(paced.fadeEnded, 0.0);
    ASSERT_GT(paced.typed, paced.fadeEnded);
    // How long each takes (when they start also depends on when the loaded files are handed
    // over, which this manual loop does not wake up for).
    EXPECT_NEAR(onDemand.fadeEnded - onDemand.fadeStarted, paced.fadeEnded - paced.fadeStarted, kDisplayFrame + 1e-6);
    EXPECT_NEAR(onDemand.typed - onDemand.typingStarted, paced.typed - paced.typingStarted, kDisplayFrame + 1e-6);
    // Between the letters nothing moves: those frames are not made.
    EXPECT_LT(onDemand.frames, paced.frames);
}

}  // namespace
}  // namespace lumen::test
