// What the story scene draws: a rendered frame of the stage with its background, speaker and
// dialogue panel, and of a choice. The pictures are kept in the build folder for a look.
#include <gtest/gtest.h>

#include "gameplay/views/black_fade_view.h"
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

}  // namespace
}  // namespace lumen::test
