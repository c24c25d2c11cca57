// A preview of a story folder without a server: what a folder must hold (and the writer's
// message when it does not), where it starts (the chosen episode, a save), the local stand-in
// for prices, and the episode list that stands in for the menu.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "devtools/preview_menu.h"
#include "devtools/preview_overlay.h"
#include "gameplay/choice_view_model.h"
#include "gameplay/game_state_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/hero_view_model.h"
#include "platform/json_record.h"
#include "platform/ui/button.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_element.h"
#include "preview_fixture.h"
#include "state/game_state_model.h"

namespace lumen::devtools_test {
namespace {

namespace fs = std::filesystem;

// Gives -1 when no variable has the name, so a missing one differs from the values the tests
// expect. Should a name occur twice, the last one counts.
int32_t Variable(PreviewFixture& preview, const std::string& name) {
    int32_t value = -1;
    for (const auto& v : preview.session().story()->gameState->gameVaribles) {
        if (v && v->name == name) value = v->value;
    }
    return value;
}

TEST(PreviewFolders, AFolderThatCannotBePlayedIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        // Damages the good folder that the fixture has written, before the preview is started on
        // it.
        std::function<void(const fs::path& story)> spoil;
        PreviewOptions options;
        const char* message;
    };
    PreviewOptions unknownEpisode;
    unknownEpisode.episode = "S3E9";
    PreviewOptions missingSave;
    missingSave.slotFrom = "/nonexistent/save.json";
    const Case cases[] = {
        {"no folder", [](const fs::path& story) { fs::remove_all(story); }, {}, "not a folder"},
        {"no characters", [](const fs::path& story) { fs::remove(story / "heroes.json"); }, {}, "no heroes.json"},
        {"a capital Text/",
         [](const fs::path& story) { fs::rename(story / "text", story / "Text"); },
         {},
         "rename it text/"},
        {"no scripts",
         [](const fs::path& story) {
             fs::remove(story / "text" / "s1e1.ink");
             fs::remove(story / "text" / "s1e2.ink");
         },
         {},
         "holds no episode script"},
        {"an episode it lacks", [](const fs::path&) {}, unknownEpisode, "no episode S3E9 (text/s3e9.ink)"},
        {"a save that is not there", [](const fs::path&) {}, missingSave, "cannot be read"},
        {"a save that is not one",
         [](const fs::path& story) { std::ofstream(story / "save.json") << R"(["not", "a", "save"])"; },
         [&] {
             PreviewOptions o;
             o.slotFrom = "";
             return o;
         }(),
         "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the damage of one does not reach the next.
        PreviewFixture preview;
        c.spoil(preview.storyDir());
        PreviewOptions options = c.options;
        // This path lies inside the fixture's own folder, which does not exist yet when the table
        // of cases is made, so it is filled in here.
        if (std::string(c.what) == "a save that is not one") options.slotFrom = preview.storyDir() / "save.json";
        EXPECT_FALSE(preview.Start(options));
        // Start keeps the session's error text in failure; only the part that tells the writer the
        // reason is compared.
        EXPECT_NE(preview.failure.find(c.message), std::string::npos) << preview.failure;
    }
}

TEST(PreviewFolders, TheStoryComesFromTheMenuBesideTheFolderAndPricesFromTheServersTable) {
    // Never started: it only supplies the folder, and the session is created directly from it
    // below, without a scene.
    PreviewFixture preview;
    std::ofstream(preview.storyDir().parent_path() / "menu.json") << R"({"StoryData":[{
        "storyPathName": "PreviewTale", "storyShowName": "Сказка", "storyTAG": "TALE",
        "StoryStats": [{"variableName": "courage", "showName": "Смелость", "descriptions": ""}],
        "StoryEpisodes": [{"episodeName": "Вторая", "episodeTAG": "S1E2"}, {"episodeName": "Пятая", "episodeTAG": "S1E5"},
                          {"episodeName": "Шестая", "episodeTAG": "S1E6", "isAvailable": 0}]
    }]})";
    // A script with capital letters in its name, to be left out of the episodes and mentioned in
    // the notes.
    std::ofstream(preview.storyDir() / "text" / "S1E3.ink") << "Alex: Capital letters.\n";
    auto session = PreviewSession::Create({preview.storyDir()});
    ASSERT_TRUE(session) << session.error();
    const StoryFolder& folder = (*session)->folder();
    EXPECT_EQ(folder.story.storyTAG, "TALE");
    EXPECT_EQ(folder.story.storyPathName, "previewtale") << "the folder as it is on disk";
    EXPECT_EQ(folder.story.StoryStats.size(), 1u);
    // The menu's episodes first (those with a script), then the folder's others.
    EXPECT_EQ(folder.Episodes(), (std::vector<std::string>{"S1E2", "S1E1"}));
    // The first of the episode list. The menu gives S1E2, S1E5 and S1E6, of which only S1E2 has a
    // script, and S1E1 is then added from the folder.
    EXPECT_EQ((*session)->startEpisode(), "S1E2");
    // Joined into one text, so the checks do not depend on the order or number of the notes.
    std::string notes;
    for (const std::string& note : folder.notes) notes += note + "\n";
    EXPECT_NE(notes.find("lists S1E5, which has no script"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("S1E6"), std::string::npos) << "an episode announced as coming is not written yet";
    EXPECT_NE(notes.find("text/S1E3.ink is not played: the game asks for lower-case names"), std::string::npos)
        << notes;
    // The price comes from the table that the fixture wrote, where option 101 costs 15.
    EXPECT_EQ(folder.prices.at(101), 15);
    EXPECT_EQ(folder.pricesFile.filename(), "prices.json");
}

TEST(PreviewStart, ASaveStartsWhereItStandsWithWhatItHolds) {
    // A save made in S1E1 on its third line, with a variable and the paid option bought.
    PreviewFixture preview;
    ASSERT_TRUE(preview.Start());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(preview.Advance());
    ASSERT_EQ(preview.ShownLine(), "The third line.");
    // A copy, so the variable added next goes into the written file and not into the running
    // preview.
    SaveFile save = *preview.session().data().GetCurrentEpisodeSaveFile("PREVIEWTALE");
    save.gameVariables.push_back(GameVariable("courage", 3));
    const fs::path file = preview.storyDir().parent_path() / "save.json";
    std::ofstream(file) << RecordToJsonText(save);
    // And the same inside a player's data file.
    GameClientData client;
    // The save takes the place of the slot's last one, so a slot must already hold an entry at
    // this point.
    client.CurrentSlot("PREVIEWTALE").savesData.back() = save;
    const fs::path dataFile = preview.storyDir().parent_path() / "user_data.json";
    std::ofstream(dataFile) << RecordToJsonText(client);

    // Both forms must resume alike: the bare save, and the player's data with that save inside it.
    for (const fs::path& from : {file, dataFile}) {
        SCOPED_TRACE(from.filename().string());
        PreviewFixture resumed;
        // Each fixture has its own temporary folder, so the file is copied over before the preview
        // starts from it.
        fs::copy_file(from, resumed.storyDir().parent_path() / from.filename());
        PreviewOptions options;
        options.slotFrom = resumed.storyDir().parent_path() / from.filename();
        ASSERT_TRUE(resumed.Start(options)) << resumed.failure;
        EXPECT_EQ(resumed.ShownLine(), "The third line.");
        EXPECT_EQ(Variable(resumed, "courage"), 3);
    }

    // Another episode than the save's: its beginning, with what the save carries.
    PreviewFixture next;
    fs::copy_file(file, next.storyDir().parent_path() / "save.json");
    PreviewOptions options;
    options.slotFrom = next.storyDir().parent_path() / "save.json";
    // Written in lower case on purpose to differ from the tag S1E2: the episode is found all the
    // same.
    options.episode = "s1e2";
    ASSERT_TRUE(next.Start(options)) << next.failure;
    EXPECT_EQ(next.ShownLine(), "The second episode.");
    // The position in the save belongs to the other episode and is not used, but the variable is
    // carried over.
    EXPECT_EQ(Variable(next, "courage"), 3);
}

TEST(PreviewStart, PaidOptionsCostTheLocalPriceAndThePreviewSaysSo) {
    PreviewFixture preview;
    ASSERT_TRUE(preview.Start());
    EXPECT_EQ(preview.session().overlay()->previewLabel->Text(), "Предпросмотр");
    // The choice is three taps from the start, past the second and third lines to "Going on.". The
    // ASSERT on the frame type below catches a script where it is not.
    for (int i = 0; i < 3 && preview.session().story()->gameState->GetCurrentFrame()->type != FrameType::CHOICE; ++i)
        ASSERT_TRUE(preview.Advance());
    StoryScene& story = *preview.session().story();
    ASSERT_EQ(story.gameState->GetCurrentFrame()->type, FrameType::CHOICE);
    // Read before the choice, so the test depends on the price alone and not on how many coins a
    // preview starts with.
    const int32_t coins = preview.session().data().serverData.moneyOnAccount;
    // Option 1 is [Right;101], the paid one.
    story.gameStateViewModel->currentHero().choiceViewModel->MakeChoice(1);
    ASSERT_TRUE(preview.StepUntil([&] { return preview.ShownLine() == "Right it is."; }));
    EXPECT_EQ(preview.session().data().serverData.moneyOnAccount, coins - 15);
    // The purchase is recorded under the option's number, once and with nothing else beside it.
    EXPECT_EQ(preview.session().data().serverData.paidChoicesMade, std::vector<int32_t>{101});
}

TEST(PreviewStart, TheMenuListsTheEpisodesAndPlaysTheOneTapped) {
    PreviewFixture preview;
    ASSERT_TRUE(preview.Start());
    preview.session().story()->gameStateViewModel->ExitToMenu("");
    // Leaving the story is not immediate, so the game is stepped until the episode list is the
    // active scene.
    ASSERT_TRUE(preview.StepUntil([&] {
        Scene* active = preview.app.ActiveScene();
        return active && active->Name() == PreviewSession::kMenuScene;
    }));
    PreviewMenu* menu = preview.app.ActiveScene()->Find<PreviewMenu>();
    ASSERT_NE(menu, nullptr);
    // One button for each of the fixture's two scripts, in episode order, so index 1 is S1E2.
    ASSERT_EQ(menu->episodeButtons.size(), 2u);
    EXPECT_EQ(menu->episodeButtons[1]->Name(), "episode_S1E2");
    menu->episodeButtons[1]->Click();
    // No story scene may exist while the episode loads; ShownLine then gives an empty text and the
    // wait goes on.
    ASSERT_TRUE(preview.StepUntil([&] { return preview.ShownLine() == "The second episode."; }));
    // An episode started from the list must have the overlay and live reload just as the first one
    // did.
    EXPECT_NE(preview.session().overlay(), nullptr);
    EXPECT_NE(preview.session().liveReload(), nullptr);
}

}  // namespace
}  // namespace lumen::devtools_test
