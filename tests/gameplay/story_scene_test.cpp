// The story scene end to end on the headless engine: loading from a content folder, showing
// frames, taps, speakers and background steps, extra screens, choices and the ways out.
#include <gtest/gtest.h>

#include "content/loading_service.h"
#include "gameplay/local_story_server.h"
#include "gameplay/views/achievement_notification_view.h"
#include "gameplay/views/add_info_view.h"
#include "gameplay/views/background_view.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/hero_view.h"
#include "gameplay/views/popup_panel_view.h"
#include "gameplay/views/title_view.h"
#include "platform/debug_log.h"
#include "platform/ui/button.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/text_element.h"
#include "startup/loading_view.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

TEST(StorySceneLoading, LoadsTheSavedEpisodeAndShowsItsFirstLine) {
    StoryHarness h;
    h.WriteDefaultHeroes();
    h.WriteDefaultArt();
    h.WriteScript("S1E2", "#F, room\nAlex: Second episode.\nBob: Indeed.\n");
    // The slot's last save entry names the episode to open. It has to be changed before Load, and
    // only an S1E2 script is written, so opening another episode would find no script.
    h.Slot().savesData.back().episodeName = "S1E2";
    ASSERT_TRUE(h.Load());
    const auto& preloaded = h.scene().loader->assetCache();
    // The cache key is lower case although the script was written as S1E2.
    EXPECT_TRUE(preloaded.contains("text/s1e2.ink"));
    EXPECT_EQ(h.ShownLine(), "Second episode.");
    EXPECT_EQ(h.controller().m_background, "room");
    EXPECT_EQ(h.scene().backgroundView->CurrentName(), "room");
    EXPECT_FALSE(h.scene().gameBuilder->failed());
}

TEST(StorySceneLoading, TheCornerButtonsSpeakThePlayersLanguage) {
    StoryHarness h;
    // The keys are the source texts the scene asks for. A text without an entry comes back as its
    // own key, so a missed lookup would show "Меню" instead of "Menu".
    h.texts.translations = {{"Меню", "Menu"}, {"Стат.", "Stats"}};
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", "Alex: Hello.\n");
    ASSERT_TRUE(h.Load());
    // Looks only at the button's direct children and takes the first text among them. The fallback
    // string makes a button without a caption fail the comparison with a readable value.
    auto label = [](const Element& button) {
        for (const auto& child : button.Children()) {
            if (auto* text = dynamic_cast<const TextElement*>(child.get())) return text->Text();
        }
        return std::string("(no label)");
    };
    EXPECT_EQ(label(*h.scene().menuButton), "Menu");
    EXPECT_EQ(label(*h.scene().statsButton), "Stats");
}

TEST(StorySceneLoading, ProgressStaysAtOrAboveHalfAndReachesOne) {
    StoryHarness h;
    h.WriteDefaultHeroes();
    h.WriteDefaultArt();
    h.WriteScript("S1E1", "#F, room\nAlex: Hello.\n");
    // Load would step to the first ready frame by itself and leave no chance to sample the
    // progress, so the scene is opened directly and stepped here.
    h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
    // Starting at the top of the range lets the first sample replace it. Each sample is taken
    // before its step, so the value right after LoadScene counts too. The loop gives up after 40
    // steps, which is 4 s of game time.
    float lowest = 1.0f;
    for (int i = 0; i < 40 && h.readyCount == 0; ++i) {
        lowest = std::min(lowest, h.scene().gameBuilder->loadingProgress());
        h.Step(0.1);
    }
    EXPECT_GE(lowest, 0.5f);
    EXPECT_FLOAT_EQ(h.scene().gameBuilder->loadingProgress(), 1.0f);
}

TEST(StorySceneLoading, TheLoadingScreenShowsTheStepsAndClosesForTheFirstFrame) {
    StoryHarness h;
    LoadingView loading;
    // The view has to be in the environment before the scene loads, or the early steps would have
    // nowhere to show.
    h.env->loadingView = &loading;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", "Alex: Hello.\n");
    h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
    std::vector<std::string> statuses;
    // The condition doubles as a hook run while stepping: it updates the view, then notes its
    // status. A status is added only when it differs from the last one, so a text seen as A, A, B
    // is kept as A, B. The comparison below therefore checks the order of the steps, not how long
    // each one lasted.
    h.StepUntil([&] {
        loading.Update();
        if (loading.shown && (statuses.empty() || statuses.back() != loading.statusText))
            statuses.push_back(loading.statusText);
        return h.readyCount > 0;
    });
    EXPECT_EQ(statuses, (std::vector<std::string>{"Подготавливаем сценарий...", "Подготавливаем персонажей..."}));
    EXPECT_FALSE(loading.shown);
}

// The loading screen hands over to black, never to the stage being set up (no blank
// background square, no corner buttons over nothing); the story then comes out of the black
// through its first fade, or, when its first frame has none, by itself.
TEST(StorySceneLoading, TheStoryOpensInBlackAndComesOutOfIt) {
    // Returns the largest colour value in the picture, reading four bytes per pixel and leaving
    // out the fourth. A result of 0 means that every pixel is black, while a single pixel of 0, 0,
    // 7 would already give 7.
    auto brightest = [](const Image& frame) {
        int most = 0;
        for (size_t i = 0; i < frame.pixels.size(); i += 4) {
            most = std::max({most, int(frame.pixels[i]), int(frame.pixels[i + 1]), int(frame.pixels[i + 2])});
        }
        return most;
    };
    for (const char* script : {"#F, room\nAlex: Hello.\n", "Alex: Hello.\n"}) {
        SCOPED_TRACE(script);
        // A quarter of the default width and height, so each frame scanned for brightness has a
        // sixteenth of the pixels.
        StoryHarness h(270, 480);
        LoadingView loading;
        h.env->loadingView = &loading;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.WriteScript("S1E1", script);
        h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
        // A hidden loading screen could also mean one that has not opened yet, so finished
        // progress is required as well. The picture is then taken before any further step, while
        // the stage should still be covered.
        ASSERT_TRUE(h.StepUntil([&] { return !loading.shown && h.scene().gameBuilder->loadingProgress() >= 1.0f; }));
        EXPECT_EQ(brightest(h.app.Frame()), 0) << "the first frame after the loading screen";
        ASSERT_TRUE(h.StepUntilReady());
        // Gives the fade time to finish; the brightness right after the frame becomes ready would
        // depend on how far it had got.
        h.StepSeconds(1.1);
        EXPECT_GT(brightest(h.app.Frame()), 100) << "still dark after the first frame is shown";
        EXPECT_FALSE(h.scene().blackFadeView->LeftDark());
    }
}

TEST(StorySceneLoading, MissingCharacterListOrScriptEndsWithTheErrorScreen) {
    // The flag tells which of the two files exists; the other one is missing, and the error in the
    // log has to name that one.
    for (bool heroes : {false, true}) {
        SCOPED_TRACE(heroes ? "script missing" : "heroes missing");
        StoryHarness h;
        if (heroes)
            h.WriteDefaultHeroes();
        else
            h.WriteScript("S1E1", "Alex: Hello.\n");
        LogCapture log;
        h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
        // No frame becomes ready in this case, so waiting for one would use up the whole time
        // limit. A fixed three seconds is enough for the failure to appear.
        h.StepSeconds(3.0);
        EXPECT_TRUE(h.scene().gameBuilder->failed());
        EXPECT_TRUE(h.scene().fatalErrorView->Shown());
        EXPECT_EQ(h.readyCount, 0);
        EXPECT_TRUE(log.Contains(LogLevel::Error, heroes ? "text/s1e1.ink" : "heroes.json"));
    }
}

// The script grants 7 and then 9. Owning 9, the last one, marks the run as a replay; owning only 7
// means the player once got partway, so it does not.
TEST(StorySceneLoading, ReplayIsGuessedFromTheLastAchievementTag) {
    const char* script = "#A, 7\nAlex: One.\n#A, 9, Well done\nAlex: Two.\n";
    for (auto [owned, expected] : {std::pair{std::vector<int32_t>{9}, true}, {std::vector<int32_t>{7}, false}}) {
        StoryHarness h;
        h.WriteDefaultHeroes();
        h.WriteScript("S1E1", script);
        h.data.serverData.achievements = owned;
        ASSERT_TRUE(h.Load());
        EXPECT_EQ(h.scene().gameBuilder->isRestart, expected);
    }
    // Without an achievement tag in the script there is nothing to compare with, so owned
    // achievements alone must not mark a replay.
    StoryHarness none;
    none.WriteDefaultHeroes();
    none.WriteScript("S1E1", "Alex: No achievements here.\n");
    none.data.serverData.achievements = {1, 2, 3};
    ASSERT_TRUE(none.Load());
    EXPECT_FALSE(none.scene().gameBuilder->isRestart);
}

TEST(StorySceneLoading, AReloadedSceneAppliesNoChangeOfTheFramesOfTheSceneBefore) {
    // The retry after a network error loads the scene again without a way out.
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", "VAR Strength = 1\nAlex: One.\nAlex: Two.\n");
    ASSERT_TRUE(h.Load());
    // The first line is shown but not yet left, so its change, Strength from nothing to 1, is
    // still pending when the scene is replaced.
    h.scene().LoadScene("Story");
    // By default this waits for a frame after those already shown, so the old scene's ready frame
    // does not satisfy it. Calling h.scene() afresh afterwards matters too, since the earlier
    // scene is replaced.
    ASSERT_TRUE(h.StepUntilReady());
    EXPECT_TRUE(h.scene().gameState->gameVaribles.empty());
    h.Advance();
    // Leaving the new scene's first line applies the change once: one notice, and one saved
    // variable with the value 1.
    EXPECT_EQ(h.scene().addInfoView->shownTexts, std::vector<std::string>{"<sprite name=Strength> +1 Strength"});
    ASSERT_EQ(h.CurrentSave()->gameVariables.size(), 1u);
    EXPECT_EQ(h.CurrentSave()->gameVariables[0].value, 1);
}

TEST(StorySceneShowing, ANewBackgroundLeavesFadesSwitchesThenEnters) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteDefaultArt();
    h.WriteScript("S1E1", "#F, room\nAlex: In the room.\n#F, street\nAlex: Out in the street.\n");
    ASSERT_TRUE(h.Load());
    HeroView& left = *h.scene().leftHeroView;
    EXPECT_EQ(left.cLayersRoot->WorldPosition(), left.inPoint);

    // Follow the next frame's showing step by step.
    std::vector<std::string> trace;
    // Repeats of the last entry are dropped, so a state that lasts for many steps leaves one entry
    // and the trace does not depend on the timing.
    auto note = [&](const std::string& what) {
        if (trace.empty() || trace.back() != what) trace.push_back(what);
    };
    // The count is taken before the click so that the next ready frame is recognised as new.
    // ProceedClick is used because Advance would run through the whole transition unseen.
    const int mark = h.readyCount;
    h.controller().ProceedClick();
    h.StepUntil([&] {
        const float alpha = h.scene().blackFadeView->blackFade->GetColor().a;
        // Only the first entry can be the hero's leaving. If he reaches the out point when the
        // screen is already black, "?" is noted and the comparison fails.
        if (left.cLayersRoot->WorldPosition() == left.outPoint && trace.empty()) note(alpha < 1.0f ? "left out" : "?");
        if (alpha >= 1.0f) note("dark:" + h.scene().backgroundView->CurrentName());
        // At the start the hero also stands at the in point with no fade. Asking for "street"
        // keeps that state from being taken for his return.
        if (alpha == 0.0f && left.cLayersRoot->WorldPosition() == left.inPoint &&
            h.scene().backgroundView->CurrentName() == "street")
            note("left in");
        return h.readyCount > mark && !h.controller().IsShowing();
    });
    // The name changes from room to street between two fully dark entries, so the switch itself is
    // never seen.
    EXPECT_EQ(trace, (std::vector<std::string>{"left out", "dark:room", "dark:street", "left in"}));
    EXPECT_EQ(h.ShownLine(), "Out in the street.");
    EXPECT_TRUE(h.scene().leftDialog->TextBlob->Visible());
}

TEST(StorySceneShowing, TypingThenATapCompletesItAndTheNextTapAdvances) {
    StoryHarness h;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", "Alex: abcdefghijklmnopqrstuvwxy\nAlex: next\n");
    h.app.LoadScene("Story", {{"story", StoryHarness::kStoryTag}});
    DialogPanelView& panel = *h.scene().leftDialog;
    ASSERT_TRUE(h.StepUntil([&] { return panel.IsTyping; }));
    // 25 characters, one more every 0.1 s.
    std::vector<size_t> lengths;
    // The length is noted before each step. One character is there when typing starts, and the
    // full 25 are still seen once with IsTyping set; the following step clears it, which gives 25
    // samples. The limit of 30 only stops a line that never ends.
    for (int i = 0; i < 30 && panel.IsTyping; ++i) {
        lengths.push_back(panel.currentText.size());
        h.Step(0.1);
    }
    EXPECT_EQ(lengths.size(), 25u);
    EXPECT_EQ(lengths.front(), 1u);
    EXPECT_EQ(lengths.back(), 25u);
    EXPECT_FALSE(panel.IsTyping);

    h.controller().ProceedClick();
    // The text is checked along with the flag to be sure that the second line, not the first, is
    // being typed.
    ASSERT_TRUE(h.StepUntil([&] { return panel.fullText == "next" && panel.IsTyping; }));
    // Two steps add two characters to the one shown at the start, so "next" stands at three of
    // four and the tap still finds typing to complete.
    h.StepSeconds(0.2);
    h.TapStory();  // only completes the line
    EXPECT_FALSE(panel.IsTyping);
    EXPECT_EQ(panel.currentText, "next");
    EXPECT_EQ(h.CurrentSave()->currentFrame, h.scene().gameState->currentFrameId);
    const int32_t frameBefore = h.scene().gameState->currentFrameId;
    h.Step();
    h.TapStory();  // moves on
    // This was the script's last line, so there is no new text to read; the changed frame id shows
    // that the tap moved on.
    EXPECT_NE(h.scene().gameState->currentFrameId, frameBefore);
}

TEST(StorySceneShowing, TypingOffShowsTheWholeLine) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", "Alex: all at once\n");
    ASSERT_TRUE(h.Load());
    EXPECT_FALSE(h.scene().leftDialog->IsTyping);
    EXPECT_EQ(h.scene().leftDialog->tText->Text(), "all at once");
}

TEST(StorySceneShowing, SpeakerPlacesAndBackgroundSteps) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteDefaultArt();
    h.WriteScript("S1E1",
                  "#F, room\nNarrator: Once.\nAlex: Me.\nBob: Him.\nMira: Her.\nStranger: Who?\nNarrator: Again.\n");
    ASSERT_TRUE(h.Load());
    struct Step {
        const char* speaker;
        HeroViewModel* place;
        float offset;
    };
    auto& s = h.scene();
    // A speaker on the left brings the offset to 20 and one on the right to -20, while the middle
    // place leaves it alone. Stranger is not in the character list: he gets the right place, but
    // the offset stays at Mira's 20. The closing Narrator keeps it as well.
    const std::vector<Step> steps = {
        {"Narrator", s.middleHero.get(), 0.0f}, {"Alex", s.leftHero.get(), 20.0f},
        {"Bob", s.rightHero.get(), -20.0f},     {"Mira", s.leftHero.get(), 20.0f},
        {"Stranger", s.rightHero.get(), 20.0f}, {"Narrator", s.middleHero.get(), 20.0f},
    };
    LogCapture log;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].speaker);
        // Load has already shown the first speaker's frame.
        if (i > 0) h.Advance();
        EXPECT_EQ(h.controller().m_Hero, steps[i].speaker);
        EXPECT_EQ(&h.controller().currentHero(), steps[i].place);
        EXPECT_TRUE(steps[i].place->dialogPanelView->TextBlob->Visible());
        // The background moves over time, so the offset is read once it has settled.
        h.StepSeconds(0.5);
        EXPECT_FLOAT_EQ(s.backgroundView->Offset().x, steps[i].offset);
    }
    EXPECT_TRUE(log.Has(LogLevel::Error, "В списке персонажей отсутствует Stranger"));
    // Later speakers used other places, so the left panel still holds Mira's name, and it is her
    // display name rather than the one written in the script.
    EXPECT_EQ(s.leftDialog->tName->Text(), "Mira the Bold");
}

TEST(StorySceneShowing, TheCameraTagMovesTheBackgroundAndLostConnectionsHoldTaps) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteDefaultArt();
    h.WriteScript("S1E1", "#F, room\nAlex: Here.\n#MOVECAM, left\nAlex: Look left.\n#MOVECAM, middle\nAlex: Back.\n");
    ASSERT_TRUE(h.Load());
    h.StepSeconds(1.0);
    // A new background recentres both steps; the speaker's entrance with it takes no step.
    EXPECT_FLOAT_EQ(h.scene().backgroundView->Offset().x, 0.0f);
    h.data.connectionErrorsCount = 4;  // the connection screen may show: taps wait
    const int32_t frame = h.scene().gameState->currentFrameId;
    // A plain click, because Advance would wait for a next frame that must not come. Four errors
    // hold the tap and three let it through, which fixes the limit between them.
    h.controller().ProceedClick();
    EXPECT_EQ(h.scene().gameState->currentFrameId, frame);
    h.data.connectionErrorsCount = 3;
    h.Advance();
    h.StepSeconds(1.0);
    EXPECT_FLOAT_EQ(h.scene().backgroundView->Offset().x, 80.0f);
    h.Advance();
    h.StepSeconds(1.0);
    EXPECT_FLOAT_EQ(h.scene().backgroundView->Offset().x, 0.0f);
}

TEST(StorySceneShowing, BranchWithoutLineIsDecidedAtOnceOneWithALineOnTheNextTap) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    // The option leads straight into a branch without a line; "Ask." carries the second one.
    h.WriteScript("S1E1",
                  "VAR luck = 2\nAlex: Intro.\nAlex: Pick.\n* [Go]\n{ luck > 1:\nAlex: Lucky.\n- else:\n"
                  "Alex: Unlucky.\n}\nAlex: Ask.\n{ luck > 5:\nAlex: Very lucky.\n}\nAlex: End.\n");
    ASSERT_TRUE(h.Load());
    h.Advance();
    EXPECT_EQ(h.scene().gameState->GetCurrentFrame()->type, FrameType::CHOICE);
    // Luck is 2, so luck > 1 holds and the choice goes straight on to "Lucky." without another
    // tap.
    h.Choose(0);
    EXPECT_EQ(h.ShownLine(), "Lucky.");
    const auto branches = h.transport->Of(LogType::BRANCH_ENTER);
    ASSERT_EQ(branches.size(), 1u);
    // The condition is reported without the spaces it has in the script, and a branch that was
    // taken has the result 1.
    EXPECT_EQ(branches[0], R"({"result":1,"condition":"luck>1","storyTag":"tale","episodeTag":"S1E1"})");
    h.Advance();
    EXPECT_EQ(h.ShownLine(), "Ask.");
    // Showing "Ask." must not report the second branch yet. The next tap decides it: 2 > 5 is
    // false, so the line inside is skipped and the result sent is 0.
    EXPECT_EQ(h.transport->Of(LogType::BRANCH_ENTER).size(), 1u);
    h.Advance();  // decided by this tap
    EXPECT_EQ(h.ShownLine(), "End.");
    ASSERT_EQ(h.transport->Of(LogType::BRANCH_ENTER).size(), 2u);
    EXPECT_NE(h.transport->Of(LogType::BRANCH_ENTER)[1].find(R"("result":0)"), std::string::npos);
}

TEST(StorySceneShowing, StatChangesShowNotices) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1",
                  "VAR Strength = 1\nAlex: One.\n~ Strength = Strength + 2\nAlex: Two.\n"
                  "~ Strength = Strength - 1\nAlex: Three.\n~ Luck = 4\nAlex: Four.\nAlex: Five.\n");
    ASSERT_TRUE(h.Load());
    // Four advances lead from "One." to "Five.", past every change in the script. Strength goes 1,
    // 3, 2, which gives the notices +1, +2 and -1.
    for (int i = 0; i < 4; ++i) h.Advance();
    const auto& texts = h.scene().addInfoView->shownTexts;
    // The declaration counts as a change from nothing; a variable that is no stat shows nothing.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"<sprite name=Strength> +1 Strength", "<sprite name=Strength> +2 Strength",
                                        "<sprite name=Strength> -1 Strength"}));
}

TEST(StorySceneShowing, FrameInformationMusicAndSoundPlayWhenTheyChange) {
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteSilentWav("music/theme.wav");
    h.WriteSilentWav("sound/door.wav");
    h.WriteScript("S1E1", "#V, Hello, world\n#M, theme\nAlex: One.\n#Z, door\nAlex: Two.\nAlex: Three.\n");
    ASSERT_TRUE(h.Load());
    // The text has a comma of its own and must arrive whole, not cut at it.
    EXPECT_EQ(h.scene().addInfoView->shownTexts, std::vector<std::string>{"Hello, world"});
    // At 0.1 s a step, 80 frames take 8 s, so 10 s covers the whole fade.
    h.StepSeconds(10.0);  // the music fades in over 80 frames
    // Lists the clips played on one output in the order they started, so music and sounds can be
    // checked apart.
    auto played = [&](const std::string& output) {
        std::vector<std::string> clips;
        for (const AudioPlayRecord& r : h.app.AudioPlays()) {
            if (r.output == output) clips.push_back(r.clip);
        }
        return clips;
    };
    EXPECT_EQ(played("music"), std::vector<std::string>{"music/theme.wav"});
    h.Advance();
    h.Advance();
    // The second advance shows a line without a sound tag, and the door must not be heard again
    // there.
    EXPECT_EQ(played("sound").size(), 1u);
    EXPECT_EQ(played("music").size(), 1u);  // unchanged music is not switched again
}

TEST(StorySceneShowing, AchievementsShowABannerOrTheProposalCard) {
    StoryHarness h;
    h.settings.textTyping = false;
    LocalStoryServer server(h.data);
    h.env->server = &server;
    // Only card 12 is known to the player data; 99 is left out on purpose for the last step.
    h.data.achievements[12] = AchievementCard{12, "Explorer", "explorer"};
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", "#A, 5, Great job\nAlex: One.\n#AP, 12\nAlex: Two.\n#AP, 99\nAlex: Three.\n");
    ASSERT_TRUE(h.Load());
    EXPECT_EQ(h.scene().addInfoView->shownTexts, std::vector<std::string>{"Great job"});
    // The #A tag also grants the achievement through the server, which writes it to the same
    // player data the test reads.
    EXPECT_EQ(h.data.serverData.achievements, std::vector<int32_t>{5});
    h.Advance();
    AchievementNotificationView& card = *h.scene().achievementView;
    ASSERT_TRUE(card.IsShowing());
    EXPECT_EQ(card._nameText->Text(), "Explorer");
    int closed = 0;
    // Counting the calls, rather than setting a flag, also catches a close that is announced
    // twice. The waits around the click give the card time to show and to hide.
    card.Closed.Subscribe([&] { ++closed; });
    h.StepSeconds(1.0);
    card._backgroundButton->Click();
    h.StepSeconds(1.0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(card.IsShowing());
    h.Advance();  // an achievement the profile does not hold shows nothing
    EXPECT_FALSE(card.IsShowing());
}

}  // namespace
}  // namespace lumen::test
