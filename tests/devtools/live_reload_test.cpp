// Live reload of a previewed story on the headless engine with real files and the real file
// watcher: the line on screen is kept through edits, a line that went gives the nearest frame
// and a notice, a script with errors leaves the old version playing under a banner, a deleted
// script likewise, a burst of saves is one reload, and a saved picture is drawn again.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "devtools/preview_overlay.h"
#include "gameplay/choice_view_model.h"
#include "gameplay/game_state_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/hero_view_model.h"
#include "platform/debug_log.h"
#include "preview_fixture.h"
#include "startup/localization_service.h"
#include "state/game_state_model.h"

namespace lumen::devtools_test {
namespace {

// Replaces the first occurrence only. When the text is not found, the test is marked as failed and
// the script comes back unchanged. EXPECT is used because ASSERT cannot return from a function
// with a result.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each test gets a fixture object of its own, so it starts with a new story folder, a new session
// and reload counters at zero, standing on the first line.
class LiveReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(preview.Start()) << preview.failure;
        ASSERT_EQ(preview.ShownLine(), "The first line.");
    }
    // Taps on until the wanted line shows, ten times at most, so a wrong text ends in a failure
    // and not in an endless loop. From the first line, "The third line." takes two taps.
    void Reach(const std::string& line) {
        for (int i = 0; i < 10 && preview.ShownLine() != line; ++i) ASSERT_TRUE(preview.Advance());
        ASSERT_EQ(preview.ShownLine(), line);
    }
    // Looked up anew at each call, under the storyTag that the fixture's heroes.json gives. The
    // save must already exist, as the result is dereferenced.
    SaveFile& Save() { return *preview.session().data().GetCurrentEpisodeSaveFile("PREVIEWTALE"); }

    PreviewFixture preview;
};

TEST_F(LiveReloadTest, TheLineOnScreenIsKeptThroughEdits) {
    struct Case {
        const char* what;
        std::string script;
        std::string shownAfter;
    };
    const Case cases[] = {
        {"lines added above it (its frame id changes)",
         Replaced(kEpisode, "Alex: The first line.\n",
                  "Alex: A new first line.\nBob: And another.\nAlex: The first line.\n"),
         "The second line."},
        {"its own words changed", Replaced(kEpisode, "The second line.", "The second line, said better."),
         "The second line, said better."},
        {"a tag added before it", Replaced(kEpisode, "Bob: The second line.", "#Z, knock\nBob: The second line."),
         "The second line."},
    };
    Reach("The second line.");
    // Counts two reloads a case, the edit and the return to the original, so the check after the
    // edit expects 1, 3 and 5.
    int32_t reloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(preview.AfterSave([&] { preview.Save("text/s1e1.ink", c.script); }));
        EXPECT_EQ(preview.reload().reloads(), ++reloads);
        EXPECT_EQ(preview.ShownLine(), c.shownAfter);
        // A notice would mean that the line was taken as gone and a neighbouring frame shown in
        // its place.
        EXPECT_FALSE(preview.session().overlay()->NoticeShown()) << preview.session().overlay()->NoticeText();
        // The save follows the new ids, so a later load resumes here too.
        EXPECT_EQ(Save().currentFrame, preview.CurrentFrameId());
        // Back to the original for the next case.
        ASSERT_TRUE(preview.AfterSave([&] { preview.Save("text/s1e1.ink", kEpisode); }));
        ++reloads;
        EXPECT_EQ(preview.ShownLine(), "The second line.");
    }
    // The reloaded version plays on from there.
    ASSERT_TRUE(preview.Advance());
    EXPECT_EQ(preview.ShownLine(), "The third line.");
}

TEST_F(LiveReloadTest, ALineThatIsGoneResumesAtTheNearestFrameWithANoticeNamingIt) {
    Reach("The third line.");
    ASSERT_TRUE(
        preview.AfterSave([&] { preview.Save("text/s1e1.ink", Replaced(kEpisode, "Alex: The third line.\n", "")); }));
    EXPECT_EQ(preview.reload().reloads(), 1);
    // With the third line cut out, the line that followed it is the one shown.
    EXPECT_EQ(preview.ShownLine(), "Going on.");
    PreviewOverlay& overlay = *preview.session().overlay();
    ASSERT_TRUE(overlay.NoticeShown());
    // The notice names the place in the old script: section header, background tag, two lines of
    // dialogue, then the removed line as number 5.
    EXPECT_NE(overlay.NoticeText().find("text/s1e1.ink:5 Alex: The third line."), std::string::npos)
        << overlay.NoticeText();
    // It stays while the frame is on screen, and goes when the story moves on.
    preview.StepUntil([] { return false; }, 2.0);
    // The condition of the wait above is never true, so it simply lets two seconds of game time
    // pass.
    EXPECT_TRUE(overlay.NoticeShown());
    // Option 0 is [Left], offered at "Going on.", so the story moves to a new frame.
    preview.session().story()->gameStateViewModel->currentHero().choiceViewModel->MakeChoice(0);
    ASSERT_TRUE(preview.StepUntil([&] { return preview.ShownLine() == "Left it is."; }));
    EXPECT_FALSE(overlay.NoticeShown());
}

TEST_F(LiveReloadTest, AScriptWithErrorsLeavesTheOldVersionPlayingUnderABanner) {
    Reach("The second line.");
    LogCapture log;
    // One save with two edits: a good one to the third line and a divert to a section that does
    // not exist. If any part of a refused script were taken, the changed third line would show up
    // below.
    const std::string broken = Replaced(Replaced(kEpisode, "Alex: The third line.", "Alex: The third line, changed."),
                                        "Bob: Going on.", "-> nowhere\nBob: Going on.");
    ASSERT_TRUE(preview.AfterSave([&] { preview.Save("text/s1e1.ink", broken); }));
    EXPECT_EQ(preview.reload().reloads(), 0);
    // A refused save is counted here and not as a reload. AfterSave waits for either, which is why
    // it returns true for a broken script too.
    EXPECT_EQ(preview.reload().refused(), 1);
    PreviewOverlay& overlay = *preview.session().overlay();
    ASSERT_TRUE(overlay.ErrorShown());
    // The divert is put in front of "Bob: Going on.", the sixth line of the script, hence the 6 in
    // the message.
    EXPECT_NE(overlay.ErrorText().find("text/s1e1.ink:6: error: divert to a missing section 'nowhere'"),
              std::string::npos)
        << overlay.ErrorText();
    EXPECT_EQ(preview.ShownLine(), "The second line.");
    // The old version goes on, with the words it had.
    ASSERT_TRUE(preview.Advance());
    EXPECT_EQ(preview.ShownLine(), "The third line.");
    EXPECT_TRUE(overlay.ErrorShown()) << "the banner stays until the script is good";

    // Mended: taken, and the banner goes.
    ASSERT_TRUE(preview.AfterSave([&] {
        preview.Save("text/s1e1.ink", Replaced(kEpisode, "Alex: The third line.", "Alex: The third line, changed."));
    }));
    EXPECT_EQ(preview.reload().reloads(), 1);
    EXPECT_FALSE(overlay.ErrorShown());
    // The new words appear on the line already on screen, without a tap.
    EXPECT_EQ(preview.ShownLine(), "The third line, changed.");
}

TEST_F(LiveReloadTest, ADeletedScriptKeepsTheOldVersionUntilItComesBack) {
    Reach("The second line.");
    const std::filesystem::path script = preview.storyDir() / "text" / "s1e1.ink";
    // Removing the file is reported as a change like a save, and ends as a refusal, so AfterSave
    // serves here too.
    ASSERT_TRUE(preview.AfterSave([&] { std::filesystem::remove(script); }));
    PreviewOverlay& overlay = *preview.session().overlay();
    EXPECT_EQ(preview.reload().refused(), 1);
    EXPECT_TRUE(overlay.ErrorShown());
    EXPECT_NE(overlay.ErrorText().find("text/s1e1.ink"), std::string::npos) << overlay.ErrorText();
    ASSERT_TRUE(preview.Advance());
    EXPECT_EQ(preview.ShownLine(), "The third line.");

    ASSERT_TRUE(preview.AfterSave([&] { preview.Save("text/s1e1.ink", kEpisode); }));
    // The script's return is the first reload counted, as the deletion was only refused.
    EXPECT_EQ(preview.reload().reloads(), 1);
    EXPECT_FALSE(overlay.ErrorShown());
    EXPECT_EQ(preview.ShownLine(), "The third line.");
}

TEST_F(LiveReloadTest, SavesInABurstMakeOneReloadOfTheLastVersion) {
    Reach("The second line.");
    // A script saved every 10 ms for 0.3 s: each save reported, then 10 ms of game time.
    const int32_t seen = preview.reload().changesSeen();
    for (int i = 1; i <= 30; ++i) {
        preview.Save("text/s1e1.ink",
                     Replaced(kEpisode, "The second line.", "The second line, take " + std::to_string(i) + "."));
        // Waits in real time until this save is reported, before game time moves. Save i needs
        // seen + i reports, so the 30th is in before the loop ends.
        ASSERT_TRUE(preview.WaitForChanges(seen + i));
        // A step of 0.01 s and not the usual 0.1 s, so the thirty saves span 0.3 s of game time.
        preview.Step(0.01);
    }
    // The last saves may still be waiting for their reload when the loop ends, so the counts are
    // read only once nothing is pending.
    ASSERT_TRUE(preview.StepUntil([&] { return !preview.reload().Busy(); }));
    // At most one reload per half second while the saves go on, then the last version.
    EXPECT_LE(preview.reload().reloads(), 2);
    EXPECT_GE(preview.reload().reloads(), 1);
    // Whatever versions were skipped on the way, the last one saved must be the one shown.
    EXPECT_EQ(preview.ShownLine(), "The second line, take 30.");
}

TEST_F(LiveReloadTest, ASavedSheetTranslatesTheLineOnScreen) {
    // Keeps the language as it was and puts it back on leaving the test, also when an ASSERT
    // returns early. It has to be made before the language is changed below.
    struct Language {
        std::string was = LocalizationService::CurrentLanguage();
        ~Language() { LocalizationService::SetCurrentLanguage(was); }
    } restore;
    LocalizationService::SetCurrentLanguage("en");
    Reach("The second line.");
    ASSERT_TRUE(preview.AfterSave([&] {
        // The row fills the key and the English column; the four tabs after them leave de, es, tr
        // and pt empty.
        preview.Save("text/s1e1.tsv", "Key\ten\tde\tes\ttr\tpt\nThe second line.\tSaid in English.\t\t\t\t\n");
    }));
    // A saved sheet counts as a reload of the story, unlike a saved picture.
    EXPECT_EQ(preview.reload().reloads(), 1);
    EXPECT_EQ(preview.ShownLine(), "Said in English.");
}

// Does not use LiveReloadTest, whose SetUp starts the preview with default options, while the
// watcher's options have to be given at the start.
TEST(LiveReloadPolling, WithoutFileEventsTheFolderIsScannedAndReloadedAlike) {
    PreviewFixture preview;
    PreviewOptions options;
    options.reload.watcher.forcePolling = true;
    options.reload.watcher.pollSeconds = 0.02;
    ASSERT_TRUE(preview.Start(options)) << preview.failure;
    // Makes sure that scanning is really in use; with file events the test would only repeat the
    // ones above.
    EXPECT_EQ(preview.reload().backend(), FileWatcher::Backend::Polling);
    ASSERT_TRUE(preview.AfterSave(
        [&] { preview.Save("text/s1e1.ink", Replaced(kEpisode, "The first line.", "The first line, scanned.")); }));
    EXPECT_EQ(preview.ShownLine(), "The first line, scanned.");
}

TEST_F(LiveReloadTest, ASavedPictureIsDrawnAgain) {
    StoryScene& story = *preview.session().story();
    // Reads one pixel, half way across and a third of the rows in, at four bytes each. In a frame
    // 300 wide and 600 high that is (200 * 300 + 150) * 4 = byte 240600.
    auto pixel = [&] {
        const Image& frame = preview.app.Frame();
        const size_t at = (size_t(frame.height / 3) * size_t(frame.width) + size_t(frame.width / 2)) * 4;
        return std::make_tuple(int(frame.pixels[at]), int(frame.pixels[at + 1]), int(frame.pixels[at + 2]));
    };
    // Wait for the background to fade in fully.
    preview.StepUntil([&] { return !story.blackFadeView->isFading; });
    preview.Step();
    const auto [r0, g0, b0] = pixel();
    // Only compares the channels: the picture was made with red 0x30 and blue 0xA0, and the exact
    // values on screen do not matter.
    EXPECT_GT(b0, r0) << "the first picture is blue";

    const int32_t seen = preview.reload().changesSeen();
    preview.SavePicture("background/room.png", PreviewFixture::Plain(0xC04020FF));
    // SavePicture writes two files, one for each picture size, so two reports are awaited.
    // AfterSave would go on after the first.
    ASSERT_TRUE(preview.WaitForChanges(seen + 2));
    ASSERT_TRUE(preview.StepUntil([&] { return preview.reload().assetReloads() > 0 && !preview.reload().Busy(); }));
    // One more frame, so that the pixel is read from a picture drawn after the reload.
    preview.Step();
    const auto [r1, g1, b1] = pixel();
    EXPECT_GT(r1, b1) << "the saved picture is red";
    EXPECT_EQ(preview.ShownLine(), "The first line.");
    EXPECT_EQ(preview.reload().reloads(), 0) << "a picture does not rebuild the script";
}

}  // namespace
}  // namespace lumen::devtools_test
