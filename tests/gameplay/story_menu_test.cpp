// The in-story menu on the headless engine: the "Menu" corner button slides it in, touches keep
// it, three seconds without one slide it out; its stats, percent, sound switch and the way
// back to the menu.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/text_element.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

constexpr const char* kScript =
    "VAR strength = 1\n"
    "Alex: One.\n~ Strength = 3\nAlex: Two.\nAlex: Three.\nAlex: Four.\nAlex: Five.\nAlex: Six.\n";

/// The index of the current frame in the episode's list and the list's length.
std::pair<size_t, size_t> Place(StoryHarness& h) {
    const FrameList& frames = *h.scene().frameFormer->frameList;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i]->id == h.scene().gameState->currentFrameId) return {i, frames.size()};
    }
    return {frames.size(), frames.size()};
}

TEST(StoryMenu, TheMenuButtonSlidesItInAndItHidesThreeSecondsAfterTheLastTouch) {
    StoryHarness h;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", kScript);
    ASSERT_TRUE(h.Load());
    StoryMenuView& menu = *h.scene().storyMenu;
    const float height = menu.panel->Size().y;
    EXPECT_EQ(menu.panel->AnchoredPosition().y, height);
    ASSERT_TRUE(h.scene().menuButton->Click());
    h.Step();
    ASSERT_NE(h.app.ActiveScene(), nullptr);
    EXPECT_EQ(h.app.ActiveScene()->Name(), "Story") << "the button no longer leaves the story";
    h.StepSeconds(0.4, 0.05);
    EXPECT_FLOAT_EQ(menu.panel->AnchoredPosition().y, 0.0f);

    // A touch every two seconds keeps it; three seconds after the last one it slides out.
    for (int i = 0; i < 3; ++i) {
        h.StepSeconds(2.0, 0.05);
        ASSERT_TRUE(menu.mover->isPanelShown) << i;
        menu.panel->Pressed().Raise();
    }
    h.StepSeconds(2.9, 0.05);
    EXPECT_TRUE(menu.mover->isPanelShown);
    h.StepSeconds(0.2, 0.05);
    EXPECT_FALSE(menu.mover->isPanelShown);
    h.StepSeconds(0.4, 0.05);
    EXPECT_FLOAT_EQ(menu.panel->AnchoredPosition().y, height);
}

TEST(StoryMenu, ItShowsTheStatsAndHowFarTheEpisodeHasGot) {
    StoryHarness h;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", kScript);
    ASSERT_TRUE(h.Load());
    h.Advance();
    h.Advance();
    StoryMenuView& menu = *h.scene().storyMenu;
    ASSERT_TRUE(h.scene().menuButton->Click());
    h.Step();
    // The menu's stat "Strength" takes the variable "strength"/"Strength" whatever its case.
    EXPECT_EQ(menu.statsText->Text(), "<sprite name=Strength> 3   ");
    auto [index, count] = Place(h);
    ASSERT_LT(index, count);
    EXPECT_EQ(menu.percentText->Text(), std::to_string(int(float(index) * 100.0f / float(count))) + "%");
    EXPECT_NE(menu.percentText->Text(), "0%");
    EXPECT_FALSE(menu.dressButton->Visible()) << "no look to dress";
}

TEST(StoryMenu, TheSoundSwitchTurnsSoundAndMusicTogetherAndExitWritesTheSave) {
    StoryHarness h;
    bool stored = true;
    int switches = 0;
    h.env->setSoundAndMusic = [&](bool on) {
        stored = on;
        h.settings.sound = h.settings.music = on;
        ++switches;
    };
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", kScript);
    ASSERT_TRUE(h.Load());
    StoryMenuView& menu = *h.scene().storyMenu;
    ASSERT_TRUE(h.scene().menuButton->Click());
    h.Step();
    EXPECT_EQ(menu.soundImage->GetSprite(), menu._soundOnSprite);
    ASSERT_TRUE(menu.soundButton->Click());
    EXPECT_FALSE(stored);
    EXPECT_EQ(menu.soundImage->GetSprite(), menu._soundOffSprite);
    ASSERT_TRUE(menu.soundButton->Click());
    EXPECT_TRUE(stored);
    EXPECT_EQ(switches, 2);
    EXPECT_EQ(menu.soundImage->GetSprite(), menu._soundOnSprite);

    h.Advance();
    const int32_t frame = h.scene().gameState->currentFrameId;
    bool menuOpened = false;
    RegisterScene("Menu", [&menuOpened](Scene&) { menuOpened = true; });
    const int writes = h.data.writeCount;
    ASSERT_TRUE(menu.exitButton->Click());
    EXPECT_GT(h.data.writeCount, writes);
    ASSERT_NE(h.CurrentSave(), nullptr);
    EXPECT_EQ(h.CurrentSave()->currentFrame, frame);
    EXPECT_EQ(h.data.lastVisitedScene, "Story");
    h.Step();
    EXPECT_TRUE(menuOpened);
    UnregisterScene("Menu");
}

}  // namespace
}  // namespace lumen::test
