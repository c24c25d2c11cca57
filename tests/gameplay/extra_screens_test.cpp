// Extra screens of a frame (video, title, mini-game, cut-scene, end panel) in type order behind
// fades, and the ways out of the story scene.
#include <gtest/gtest.h>

#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/end_panel_view.h"
#include "gameplay/views/title_view.h"
#include "platform/debug_log.h"
#include "platform/ui/button.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

// Stand-ins that the tests end at will: what is tested here is the controller's order of
// screens and fades (the real players have their own suites).
class FakeVideo : public IVideoPlayer {
public:
    std::vector<std::string> played;
    bool playing = false;
    bool PlayVideo(const std::string& path, bool) override {
        played.push_back(path);
        playing = true;
        return true;
    }
    void TurnOffVideo() override { playing = false; }
    // An idle player counts as ended. Setting finished ends the clip while playing stays true, so
    // a test can tell whether the controller itself turned the video off.
    bool ended() const override { return !playing || finished; }
    bool finished = false;
};

class FakeCutscene : public ICutscenePlayer {
public:
    std::vector<std::string> shown;
    // isEnded starts true, so a player that was never shown holds nothing up.
    bool allow = false, isEnded = true, cleaned = false;
    void Show(const std::string& name, const std::string& action) override {
        shown.push_back(name + "/" + action);
        isEnded = false;
        cleaned = false;
    }
    void SetAllowClick(bool a) override { allow = a; }
    // A skip before clicks are allowed is dropped, not remembered: it has to be repeated after
    // SetAllowClick(true).
    void SkipCutScene() override {
        if (allow) isEnded = true;
    }
    bool ended() const override { return isEnded; }
    void CleanupAndHide() override { cleaned = true; }
};

class ExtraScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lines appear whole, so the tests need not wait for letters.
        h.settings.textTyping = false;
        h.env->videoPlayer = &video;
        h.env->cutscenePlayer = &cutscene;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
    }
    // The types in the order the harness recorded the screens, for comparing with the expected
    // sequence.
    std::vector<ScreenType> ScreenTypes() const {
        std::vector<ScreenType> types;
        for (const ExtraScreen& s : h.screens) types.push_back(s.type);
        return types;
    }
    TitleView& title() { return *h.scene().titleView; }

    StoryHarness h;
    FakeVideo video;
    FakeCutscene cutscene;
};

TEST_F(ExtraScreensTest, AVideoWithATitlePlaysTheVideoThenTheTitleAndStops) {
    h.WriteScript("S1E1", "#VID, intro\n#TITR, castle, Chapter one\nAlex: After.\n");
    // Loading by hand and stepping to a condition lets the test stop between screens, before the
    // story line is ready.
    h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
    ASSERT_TRUE(h.StepUntil([&] { return video.playing; }));
    EXPECT_EQ(video.played, std::vector<std::string>{"intro"});
    // Three seconds pass while the fake still plays: the title waits for the video's end, not for
    // a set time.
    h.StepSeconds(3.0);
    EXPECT_FALSE(title().root->Visible());  // still the video
    video.finished = true;
    ASSERT_TRUE(h.StepUntil([&] { return title().allowClick; }));
    EXPECT_TRUE(title().root->Visible());
    // The fake only reported its end, so playing is false because TurnOffVideo was called.
    EXPECT_FALSE(video.playing);
    EXPECT_EQ(title().titleText->Text(), "Chapter one");
    for (int i = 0; i < 3; ++i) title().Skip();
    ASSERT_TRUE(h.StepUntilReady(10.0, 0));
    EXPECT_FALSE(title().root->Visible());
    EXPECT_EQ(ScreenTypes(), (std::vector<ScreenType>{ScreenType::VIDEO, ScreenType::TITLE}));
    EXPECT_EQ(h.ShownLine(), "After.");
}

TEST_F(ExtraScreensTest, ATitleComesBeforeACutSceneAndNeedsThreeTapsAfterASecond) {
    // The script names the cut-scene first, yet the title must show first: the order comes from
    // the screen type, not from the script.
    h.WriteScript("S1E1", "#K, hall, zoom_in\n#TITR, castle, Chapter two\nAlex: After.\n");
    h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
    ASSERT_TRUE(h.StepUntil([&] { return title().root->Visible() && !h.scene().blackFadeView->isFading; }));
    // The title is visible and the fade is over, so the second without taps is measured from here.
    const double clearAt = h.app.GetEngine().Clock().time();
    EXPECT_TRUE(cutscene.shown.empty());
    for (int i = 0; i < 3; ++i) title().Skip();  // before taps are allowed: not counted
    EXPECT_FALSE(title().ended);
    ASSERT_TRUE(h.StepUntil([&] { return title().allowClick; }));
    EXPECT_GE(h.app.GetEngine().Clock().time() - clearAt, 1.0);
    title().Skip();
    title().Skip();
    // Time for the title to leave if two taps were enough. The third tap then goes through the
    // button, which shows that it counts together with the direct Skip calls.
    h.StepSeconds(0.5);
    EXPECT_TRUE(title().root->Visible());
    title().tapArea->Click();
    ASSERT_TRUE(h.StepUntil([&] { return !cutscene.shown.empty(); }));
    EXPECT_EQ(cutscene.shown, std::vector<std::string>{"hall/zoom_in"});
    h.StepSeconds(1.0);
    // Only one second after the cut-scene was shown, so the fake drops this skip and ended() stays
    // false.
    cutscene.SkipCutScene();  // before the first 1.5 seconds: not yet allowed
    EXPECT_FALSE(cutscene.ended());
    ASSERT_TRUE(h.StepUntil([&] { return cutscene.allow; }));
    cutscene.SkipCutScene();
    ASSERT_TRUE(h.StepUntilReady(10.0, 0));
    // Show sets cleaned to false, so true here means the controller cleaned up after the cut-scene
    // ended.
    EXPECT_TRUE(cutscene.cleaned);
    EXPECT_EQ(ScreenTypes(), (std::vector<ScreenType>{ScreenType::TITLE, ScreenType::CUT_SCENE}));
    EXPECT_EQ(h.ShownLine(), "After.");
}

TEST_F(ExtraScreensTest, AMiniGameWithoutASceneIsSkipped) {
    h.WriteScript("S1E1", "#G, Tetris\nAlex: After the game.\n");
    LogCapture log;
    ASSERT_TRUE(h.Load());
    EXPECT_EQ(h.ShownLine(), "After the game.");
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Mini game tetris has no scene: skipped"));
}

TEST_F(ExtraScreensTest, AMiniGameSceneIsLoadedOnTopUntilItEnds) {
    bool built = false;
    RegisterScene("tetris-scene", [&](Scene&) { built = true; });
    // Maps the name used in the script to the registered scene. Without such an entry the game is
    // skipped, as in the test above.
    h.env->miniGameScenes = {{"Tetris", "tetris-scene"}};
    h.WriteScript("S1E1", "#G, Tetris\nAlex: After the game.\n");
    h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
    ASSERT_TRUE(h.StepUntil([&] { return h.scene().IsGameActive(); }));
    EXPECT_TRUE(built);
    EXPECT_NE(h.app.Scenes().Find("tetris-scene"), nullptr);
    // However long the game runs, the frame does not become ready while the game is active.
    h.StepSeconds(5.0);
    EXPECT_EQ(h.readyCount, 0);
    h.scene().SetGameActive(false);  // the mini-game ends itself
    ASSERT_TRUE(h.StepUntilReady(10.0, 0));
    // The game's scene is already gone by the time the story line is ready.
    EXPECT_EQ(h.app.Scenes().Find("tetris-scene"), nullptr);
    // The registered builder holds a reference to the local built, so it must not stay registered
    // after this test.
    UnregisterScene("tetris-scene");
}

TEST_F(ExtraScreensTest, TheEndPanelShowsAfterTwoDarkSecondsAndMovesTheSlotOn) {
    // Owning the story's pass lets the last part of the test enter S1E2 without tickets.
    h.data.serverData.passKeywords = {"tale_pass"};
    h.data.menuData.StoryData[0].passKeyword = "tale_pass";
    h.WriteScript("S1E1", "VAR Strength = 2\nAlex: Last line.\n#X, 1\n");
    h.WriteScript("S1E2", "Alex: The next episode.\n");
    h.data.EnterSave(StoryHarness::kStoryTag);  // the slot holds the episode's start and its copy
    ASSERT_TRUE(h.Load());
    EndPanelView& panel = *h.scene().endPanelView;
    h.controller().ProceedClick();
    // The panel must appear behind full black, so the test waits for alpha 1 before it looks for
    // the window.
    ASSERT_TRUE(h.StepUntil([&] { return h.scene().blackFadeView->blackFade->GetColor().a >= 1.0f; }));
    ASSERT_TRUE(h.StepUntil([&] { return panel.episodeEndWindow->Visible(); }));
    const double shownAt = h.app.GetEngine().Clock().time();
    ASSERT_TRUE(h.StepUntil([&] { return !h.scene().blackFadeView->isFading; }));
    // The window becomes visible at the start of the dark time: 2 s dark plus 1 s of fading back
    // gives 3 s, with 0.25 s allowed for the size of the steps.
    EXPECT_NEAR(h.app.GetEngine().Clock().time() - shownAt, 3.0, 0.25);  // 2 s dark and 1 s back

    // The script sets Strength to 2 and the copy made by EnterSave keeps the episode's start, so
    // the change is 2 - 0 = +2.
    EXPECT_EQ(panel.statTexts[0]->Text(), "<sprite name=Strength> Strength 2(+2)");
    // The slot has moved on already, before the reader presses anything on the panel.
    EXPECT_EQ(h.CurrentSave()->episodeName, "S1E2");
    EXPECT_EQ(h.CurrentSave()->currentFrame, 0);
    EXPECT_EQ(h.transport->Of(LogType::EPISODE_END).size(), 1u);

    h.scene().saveManager->UpdateSaveFile();  // later writes must not put the old frame back
    EXPECT_EQ(h.CurrentSave()->episodeName, "S1E2");
    EXPECT_EQ(h.CurrentSave()->currentFrame, 0);

    // The pass is owned: the next episode opens without a ticket.
    const size_t saves = h.Slot().savesData.size();
    panel.nextEpisode->Click();
    // Entering the episode adds a save right in the click; the scene itself loads during the steps
    // that follow.
    EXPECT_EQ(h.Slot().savesData.size(), saves + 1);
    ASSERT_TRUE(h.StepUntil([&] { return h.readyCount > 0 && h.ShownLine() == "The next episode."; }));
}

TEST_F(ExtraScreensTest, WaysOutWriteTheSaveAndNameTheSceneLeft) {
    std::vector<std::string> opened;
    for (const char* name : {"Menu", "Wardrobe"}) {
        // name is captured by value because it changes with each round, opened by reference so
        // that both builders fill one list.
        RegisterScene(name, [&opened, name](Scene&) { opened.push_back(name); });
    }
    h.WriteScript("S1E1", "Alex: One.\nAlex: Two.\nAlex: Three.\n");
    ASSERT_TRUE(h.Load());
    // Leaves the first line, so the save must hold the frame reached and not the starting one.
    h.Advance();
    const int writes = h.data.writeCount;
    h.controller().ExitToMenu("#stats");
    EXPECT_GT(h.data.writeCount, writes);
    // The argument is appended to the scene's name. GoToWardrobe below adds nothing and leaves
    // plain "Story".
    EXPECT_EQ(h.data.lastVisitedScene, "Story#stats");
    EXPECT_EQ(h.CurrentSave()->currentFrame, h.scene().gameState->currentFrameId);
    // The exit only asks for the new scene; its builder has run after the next step.
    h.Step();
    EXPECT_EQ(opened, std::vector<std::string>{"Menu"});

    // A second harness, since the first has left its story scene for the menu.
    StoryHarness again;
    again.settings.textTyping = false;
    again.WriteDefaultHeroes();
    again.WriteScript("S1E1", "Alex: One.\nAlex: Two.\n");
    ASSERT_TRUE(again.Load());
    again.controller().GoToWardrobe();
    EXPECT_EQ(again.data.lastVisitedScene, "Story");
    again.Step();
    EXPECT_EQ(opened.back(), "Wardrobe");
    UnregisterScene("Menu");
    UnregisterScene("Wardrobe");
}

class RecordingResetPanel : public IEpisodeResetPanel {
public:
    std::string story, episode, pass;
    std::function<void(int32_t, int32_t)> onRestart;
    void Show(const std::string& storyTag, const std::string& currentEpisodeTag, const std::string& passKeyword,
              std::function<void(int32_t, int32_t)> restart) override {
        story = storyTag;
        episode = currentEpisodeTag;
        pass = passKeyword;
        // Kept but not run: the test only checks that the controller passed a callable restart.
        onRestart = std::move(restart);
    }
};

TEST_F(ExtraScreensTest, TheResetButtonOpensThePanelWithTheStoryAndItsPass) {
    RecordingResetPanel panel;
    h.env->episodeReset = &panel;
    h.data.menuData.StoryData[0].passKeyword = "tale_pass";
    h.WriteScript("S1E1", "Alex: One.\n");
    ASSERT_TRUE(h.Load());
    h.controller().EpisodeResetButtonPressed();
    EXPECT_EQ(panel.story, "tale");
    EXPECT_EQ(panel.episode, "S1E1");
    EXPECT_EQ(panel.pass, "tale_pass");
    ASSERT_TRUE(panel.onRestart);
}

TEST_F(ExtraScreensTest, RestartIntoAnEpisodeCutsTheSlotBackAndReloads) {
    h.WriteScript("S1E1", "Alex: Start of one.\n");
    h.WriteScript("S1E2", "Alex: Start of two.\n");
    // Builds three saves: the start of S1E1, S1E1 as started, and S1E2 as started. The last one is
    // current, so the load opens S1E2.
    auto& saves = h.Slot().savesData;
    saves.back().episodeName = "S1E1";
    saves.push_back(saves.back());
    saves.back().hasStartedEpisode = 1;
    saves.push_back(saves.back());
    saves.back().episodeName = "S1E2";
    ASSERT_TRUE(h.Load());
    EXPECT_EQ(h.ShownLine(), "Start of two.");
    // Drops the S1E2 save and keeps the first two, so the S1E1 save becomes the current one again.
    h.controller().RestartIntoEpisode(1, 1);
    ASSERT_EQ(h.Slot().savesData.size(), 2u);
    EXPECT_EQ(h.CurrentSave()->episodeName, "S1E1");
    // The slot is cut back at once, but the scene reloads over later steps, so the line has to be
    // waited for.
    ASSERT_TRUE(h.StepUntil([&] { return h.ShownLine() == "Start of one."; }));
    EXPECT_EQ(h.transport->Of(LogType::EPISODE_RESTART).size(), 1u);
}

}  // namespace
}  // namespace lumen::test
