// What the story scene draws: a rendered frame of the stage with its background, speaker and
// dialogue panel, and of a choice. The pictures are kept in the build folder for a look.
#include <gtest/gtest.h>

#include "../support/stage_picture.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/choice_view.h"
#include "platform/ui/scene.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

struct Pixel {
    int r, g, b;
};

Pixel At(const Image& image, int x, int y) {
    const uint8_t* p = &image.pixels[size_t(y * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

std::string Shot(const std::string& name) {
    std::string path = LUMEN_BIN_DIR;  // appended step by step: GCC 12 warns wrongly on a + chain here
    path += "/../";
    path += name;
    return path;
}

TEST(StorySceneRender, TheStageShowsBackgroundSpeakerAndPanel) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteDefaultArt();
    h.WriteScript("S1E1",
                  "#F, room\nAlex: Good evening. The rain has not stopped since noon.\n"
                  "Bob: Then we wait.\n* [Wait with him]\n  Alex: Fine.\n* [Leave]\n  Alex: Bye.\n");
    ASSERT_TRUE(h.Load());
    h.StepSeconds(1.0);
    const Image& frame = h.app.Frame();
    ASSERT_EQ(frame.width, 1080);
    ASSERT_EQ(frame.height, 1920);
    ASSERT_TRUE(h.app.SaveScreenshot(Shot("story_line.png")));
    // Background at the top (not black), the speaker's body on the left, the panel at the bottom.
    const Pixel sky = At(frame, 540, 100);
    EXPECT_GT(sky.r + sky.g + sky.b, 150);
    const Pixel body = At(frame, 330, 1920 - 560);
    EXPECT_GT(body.b, body.r);  // the blue shirt of the player's figure
    const Pixel panel = At(frame, 540, 1920 - 120);
    EXPECT_LT(panel.r + panel.g + panel.b, 150);

    h.Advance();
    h.StepSeconds(1.0);
    ASSERT_TRUE(h.app.SaveScreenshot(Shot("story_choice.png")));
    // Bob stands on the right now; the options are light buttons above the panel.
    const Image& choice = h.app.Frame();
    const Pixel bob = At(choice, 750, 1920 - 560);
    EXPECT_GT(bob.r, bob.b);
    const Pixel option = At(choice, 540, 1920 - 1140);
    EXPECT_GT(option.r + option.g + option.b, 600);
}

// The stage is portrait in any window: beside it, bars; on it, the picture a portrait screen
// shows, scaled. Presses are mapped onto it, and a press on a bar reaches nothing.
TEST(StorySceneRender, AnyWindowShowsThePortraitStageBetweenBars) {
    constexpr const char* kScript =
        "#F, room\nAlex: Good evening. The rain has not stopped since noon.\n"
        "Bob: Then we wait.\n* [Wait with him]\n  Alex: Fine.\n* [Leave]\n  Alex: Bye.\n";
    struct Shown {
        Image line;
        Image choice;
        Rect stage;
    };
    auto play = [&](int32_t width, int32_t height, const char* name) {
        StoryHarness h(width, height);
        h.settings.textTyping = false;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.WriteScript("S1E1", kScript);
        Shown shown;
        EXPECT_TRUE(h.Load());
        h.StepSeconds(1.0);
        shown.line = h.app.Frame();
        shown.stage = h.app.ActiveScene()->Root().StageRect();
        EXPECT_TRUE(h.app.SaveScreenshot(Shot(std::string("story_line_") + name + ".png")));
        // A press on the bar left of the stage reaches nothing; one on the stage goes on.
        if (shown.stage.x >= 2.0f) {
            const int mark = h.readyCount;
            h.app.Input().PointerDown(InputSystem::kMousePointer, {shown.stage.x * 0.5f, float(height) * 0.5f});
            h.app.Input().PointerUp(InputSystem::kMousePointer, {shown.stage.x * 0.5f, float(height) * 0.5f});
            h.StepSeconds(1.0);
            EXPECT_EQ(h.readyCount, mark) << name;
        }
        h.TapStory();
        EXPECT_TRUE(h.StepUntil([&] { return h.ShownLine() == "Then we wait."; })) << name;
        h.StepSeconds(1.5);
        shown.choice = h.app.Frame();
        EXPECT_TRUE(h.app.SaveScreenshot(Shot(std::string("story_choice_") + name + ".png")));
        // The option is taken where it is drawn.
        ChoiceView& choices = *h.controller().currentHero().choiceView;
        const Rect option = choices.singleChoicesObjects[1].instance->WorldBounds();
        h.StepSeconds(0.3);
        h.app.Tap({option.x + option.width * 0.5f, option.y + option.height * 0.5f});
        EXPECT_TRUE(h.StepUntil([&] { return h.ShownLine() == "Bye."; })) << name;
        return shown;
    };

    const Shown portrait = play(720, 1280, "720x1280");
    EXPECT_EQ(portrait.stage.width, 720.0f);
    struct Case {
        int32_t width, height;
        const char* name;
    };
    for (const Case& c : {Case{1280, 720, "1280x720"}, Case{1920, 1080, "1920x1080"}}) {
        SCOPED_TRACE(c.name);
        const Shown wide = play(c.width, c.height, c.name);
        EXPECT_NEAR(wide.stage.height, float(c.height), 0.01f);
        EXPECT_NEAR(wide.stage.width, float(c.height) * 1080.0f / 1920.0f, 0.01f);
        EXPECT_NEAR(wide.stage.x, (float(c.width) - wide.stage.width) * 0.5f, 0.01f);
        EXPECT_EQ(testing::BrightestOutside(wide.line, wide.stage), 0);
        EXPECT_EQ(testing::BrightestOutside(wide.choice, wide.stage), 0);
        const double line = testing::StageDifference(wide.line, wide.stage, portrait.line);
        const double choice = testing::StageDifference(wide.choice, wide.stage, portrait.choice);
        std::printf("stage %s: the line differs by %.2f, the choice by %.2f\n", c.name, line, choice);
        EXPECT_LT(line, 3.0);
        EXPECT_LT(choice, 3.0);
    }
}

}  // namespace
}  // namespace lumen::test
