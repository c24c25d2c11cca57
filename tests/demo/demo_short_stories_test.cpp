// The demo's two short stories beside "Nightchime" and the menu's pictures: their scripts pass
// the writers' check, every file their frames name is served, every text has its English row,
// and the menu offers what the menu scene needs to show: three stories, one with a pass and
// an episode behind it, one episode not yet published, a cover and a preview for each.
#include <gtest/gtest.h>

#include "backend_process.h"
#include "content/asset_request_builder.h"
#include "demo_fixture.h"
#include "platform/debug_log.h"
#include "startup/localization_creator.h"
#include "startup/localization_service.h"
#include "state/game_state_model.h"
#include "state/menu_data.h"
#include "story/extra_screen.h"
#include "story/text_utils.h"

namespace lumen::demo_test {
namespace {

namespace fs = std::filesystem;

// The name the menu uses for a story, paired with the name of its content folder.
struct ShortStory {
    const char* pathName;
    const char* folder;
};
constexpr ShortStory kShortStories[] = {{"Foxtrail", "foxtrail"}, {"Lighthouse", "lighthouse"}};

// The menu file is read from the content folder and parsed into a record. A file that cannot be
// read becomes empty text, so the first ASSERT is where that shows up.
TEST(DemoShortStories, TheMenuHasThreeStoriesAPassWithAnEpisodeBehindItAndOneEpisodeComingSoon) {
    auto menu = RecordFromJsonText<MenuData>(ReadFileIfAny(GlobalDir() / "menu.json").value_or(""));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->StoryData.size(), 3u);
    const StoryData* fox = menu->GetStoryData("Foxtrail");
    const StoryData* sea = menu->GetStoryData("LIGHTHOUSE");
    ASSERT_TRUE(fox && sea);
    EXPECT_EQ(fox->GetEpisodeData("S1E2")->isAvailable, 1) << "a first episode finished here opens the pass story";
    EXPECT_EQ(sea->GetEpisodeData("S1E3")->isAvailable, 0);
    // The pass takes two parts: a keyword on the story, and a lock on an episode. The lock values
    // 0 for S1E1 and 1 for S1E2 leave the first episode open and put the second behind the pass.
    EXPECT_FALSE(sea->passKeyword.empty());
    EXPECT_EQ(sea->GetEpisodeData("S1E1")->etudeLock, 0);
    EXPECT_EQ(sea->GetEpisodeData("S1E2")->etudeLock, 1);
    // The menu's pictures of every story and its music.
    for (const StoryData& story : menu->StoryData) {
        for (const char* name : {"cover", "preview"}) {
            // The path uses the lower-case story name, so "Foxtrail" gives
            // "menu/foxtrail/cover.png" and "menu/foxtrail/preview.png".
            ExpectServed(GlobalDir(), AssetRequest("menu/" + ToLowerText(story.storyPathName) + "/" + name + ".png",
                                                   AssetType::Texture));
        }
    }
    ExpectServed(GlobalDir(), AssetRequest("music/menu_theme.wav", AssetType::Audio));
}

TEST(DemoShortStories, PassTheWritersCheckEndWithTheEndPanelAndEveryFileTheyNameIsServed) {
    for (const ShortStory& story : kShortStories) {
        SCOPED_TRACE(story.pathName);
        GameStateModel state;
        // The characters go into the state before any script is built, because the asset requests
        // further down are made with this state.
        ASSERT_TRUE(state.LoadCharacterList(ReadFileIfAny(StoryDir(story.folder) / "heroes.json").value_or("")));
        std::vector<std::string> args = {std::string(LUMEN_BIN_DIR) + "/lumen-story", "check"};
        for (const std::string& tag : EpisodeTags(story.pathName)) {
            const fs::path script = StoryDir(story.folder) / "text" / (ToLowerText(tag) + ".ink");
            // An episode the menu lists without a script is passed over here, so an announced
            // episode does not fail the check.
            if (fs::exists(script)) args.push_back(script.string());
        }
        // Two entries are the tool and its "check" command, so a third means at least one script
        // was found. Otherwise the loop below would test nothing.
        ASSERT_GE(args.size(), 3u);
        testing::CommandResult check = testing::RunCommand(args);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

        // Starts at 2 to skip the tool's path and the command word. The stem of "s1e1.ink" is then
        // the lower-case tag "s1e1".
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string tag = fs::path(args[i]).stem().string();
            // Must exist before the episode is built, so that errors logged during the build are
            // caught. A new one for each script keeps the lines of one episode out of the next.
            LogCapture log;
            FrameList frames = BuildEpisode(EpisodeScript(tag, story.folder));
            for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
            bool ends = false;
            for (const auto& frame : frames) {
                // The flag is only ever raised, so one end panel in any frame of the episode is
                // enough.
                for (const ExtraScreen& screen : frame->sfvm.extraScreens) ends |= screen.type == ScreenType::END_PANEL;
            }
            EXPECT_TRUE(ends) << tag << " has no end panel";
            auto requests = AssetRequestBuilder::BuildRequestsFromFrames(frames, 0, &state, false);
            // The episode's text sheet is added by hand to the requests built from the frames, so
            // it is checked along with them.
            requests.emplace_back("Text/" + tag + ".tsv", AssetType::Text);
            // More than six with the sheet counted in, so the frames themselves must give at least
            // six requests.
            EXPECT_GT(requests.size(), 6u);
            for (const AssetRequest& request : requests) {
                if (request.Path == "sound/none.wav") continue;
                ExpectServed(StoryDir(story.folder), request);
            }
        }
    }
}

TEST(DemoShortStories, EveryTextHasAnEnglishRow) {
    for (const ShortStory& story : kShortStories) {
        for (const std::string& tag : EpisodeTags(story.pathName)) {
            const fs::path sheet = StoryDir(story.folder) / "text" / (ToLowerText(tag) + ".tsv");
            if (!fs::exists(sheet)) continue;  // not published yet
            SCOPED_TRACE(sheet.string());
            // The sheets and the language belong to the service, not to this test. Clearing first
            // keeps a row of the previous episode from answering for one missing here.
            LocalizationService::ClearSheets();
            LocalizationService::AddSheet(ReadFileIfAny(sheet).value_or(""), "currentEpisode");
            LocalizationService::SetCurrentLanguage("en");
            OrderedTextSet wardrobe;
            const std::string script = EpisodeScript(tag, story.folder);
            // Only the returned texts are checked below; the wardrobe set is handed over because
            // the call takes one, and is not read afterwards.
            OrderedTextSet texts = LocalizationCreator::CollectTexts(SplitText(script, '\n'), wardrobe);
            EXPECT_GT(texts.Size(), 5u);
            for (const std::string& text : texts.Items()) {
                if (text != "...") {
                    // A text that comes back unchanged counts as having no English row, so a row
                    // whose English equals its key would fail as well.
                    EXPECT_NE(LocalizationService::GetText(text), text) << text;
                }
            }
            // The title of the "#TITR" line.
            for (const std::string& line : SplitText(script, '\n')) {
                if (line.rfind("#TITR", 0) != 0) continue;
                // The title is what follows the last comma, so a title with a comma of its own
                // would be cut to its last part.
                const std::string title = TrimText(line.substr(line.rfind(',') + 1));
                // Searching backwards from position 0 can match only at the start, which makes
                // this a test for the prefix "Episode ".
                EXPECT_EQ(LocalizationService::GetText(title).rfind("Episode ", 0), 0u) << title;
            }
        }
    }
    // Puts the service back for the tests that run after this one. The checks above are EXPECTs,
    // which do not return early, so these lines are reached even when a text fails.
    LocalizationService::ClearSheets();
    LocalizationService::SetCurrentLanguage("ru");
}

}  // namespace
}  // namespace lumen::demo_test
