// Applying a slot's save file to the game state and writing the state back.
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "state/save_manager.h"
#include "state/time_text.h"
#include "story_state_fixture.h"

namespace lumen {
namespace {

using testing_support::MemoryPlayerData;
using testing_support::StoryStateTest;

// Loads a slot's current save into a GameStateModel through SaveManager, then checks what gets
// written back. Data runs from the save's records into the state on load, and from the state into
// the save on UpdateSaveFile or a change of frame. The objects are not handed to one another: the
// player data installs itself on construction, so it is declared first and destroyed last. It also
// counts writes, which lets a test tell a store that changed nothing from no store.
class SaveManagerTest : public StoryStateTest {
protected:
    void SetUp() override {
        // The base must run first: it keeps the shared static frame list for TearDown and replaces
        // it by a single frame with id 0, the frame that several tests switch to.
        StoryStateTest::SetUp();
        state_.CharacterList.StoryHeroes = {Hero("Alex", "alex", {"Sasha"}), Hero("Вивьен", "Main")};
        state_.CharacterList.StoryHeroes[0].overideShowName = "A.";
    }
    // Looks the save up afresh on each call and needs a slot that has one, so it is not for use
    // once savesData has been cleared.
    SaveFile& Current() { return *player_.data.CurrentSlot("tale").CurrentSave(); }

    MemoryPlayerData player_;
    GameStateModel state_;
    SaveManager saves_;
};

TEST_F(SaveManagerTest, LoadTakesLooksFromTheSaveAndNamesFromHeroes) {
    SaveFile& save = Current();
    save.version = 3;
    save.currentFrame = 7;
    Character renamed = Hero("Old Name", "Main");
    renamed.Clothes = "dress";
    renamed.overideShowName = "ignored";
    Character gone = Hero("Ghost", "ghost");
    gone.FaceState = "boo";
    Character alex = Hero("ALEX", "other-path");
    alex.HairState = "red";
    // The saved order differs from that of the heroes, so a match by position would fail. "Main"
    // finds the second hero by path, "ALEX" finds the first by name despite its other path, and
    // "Ghost" matches neither and is added at the end.
    save.charactersList = {renamed, gone, alex};
    save.gameVariables = {GameVariable("trust", 4)};
    save.reChoicesMade = {"Уйти"};
    CharStateVariable look;
    look.name = "party";
    save.savedCharStateVariables = {look};
    save.mainSavedClothes.AddDataToLayer("clothes", {"Dress", "dress"});

    saves_.LoadCurrentSaveFile("tale");

    auto& heroes = state_.CharacterList.StoryHeroes;
    ASSERT_EQ(heroes.size(), 3u);
    EXPECT_EQ(heroes[1].name, "Вивьен") << "matched by path, the name stays";
    EXPECT_EQ(heroes[1].Clothes, "dress");
    EXPECT_EQ(heroes[0].HairState, "red") << "matched by name, ignoring case";
    EXPECT_EQ(heroes[0].overideShowName, "A.");
    EXPECT_EQ(heroes[2].name, "Ghost") << "characters that heroes.json no longer lists stay";
    ASSERT_EQ(state_.gameVaribles.size(), 1u);
    EXPECT_EQ(state_.gameVaribles[0]->value, 4);
    EXPECT_EQ(state_.reChoicesMade, save.reChoicesMade);
    EXPECT_EQ(state_.savedCharStates.size(), 1u);
    EXPECT_EQ(state_.mainSavedClothes.Clothes.itemList.size(), 1u);
    EXPECT_EQ(state_.currentFrameId, 7) << "the frame list is not built yet: the id is kept";
    // Loading itself stores the client data once.
    EXPECT_EQ(player_.writes, 1);

    // The save holds copies: changing the state does not reach it until the next write.
    state_.gameVaribles[0]->value = 99;
    EXPECT_EQ(Current().gameVariables[0].value, 4);
}

TEST_F(SaveManagerTest, NoSaveFileLeavesTheHeroesState) {
    // With no save to apply, loading neither changes the state nor stores anything.
    player_.data.CurrentSlot("tale").savesData.clear();
    saves_.LoadCurrentSaveFile("tale");
    EXPECT_EQ(state_.CharacterList.StoryHeroes.size(), 2u);
    EXPECT_EQ(state_.currentFrameId, 0);
    EXPECT_EQ(player_.writes, 0);
    saves_.UpdateSaveFile();
    EXPECT_EQ(player_.writes, 1) << "the client data are stored all the same";
}

TEST_F(SaveManagerTest, OldVersionIsMigratedAndWrittenAsThree) {
    SaveFile& save = Current();
    save.version = 2;
    save.currentFrame = 30;
    saves_.LoadCurrentSaveFile("tale");
    EXPECT_EQ(Current().version, 3);
    EXPECT_EQ(Current().currentFrame, 0) << "a version 2 save resumes its episode from the start";
    EXPECT_EQ(state_.currentFrameId, 0);
}

TEST_F(SaveManagerTest, AFailedMigrationIsLoggedAndTheEpisodeStartsOver) {
    SaveFile& save = Current();
    save.version = 1;
    save.currentFrame = 12;
    // With this record in a version 1 save the migration fails, which is the case under test.
    save.chars.push_back({"alex", {"a", "b"}});
    LogCapture log;
    saves_.LoadCurrentSaveFile("tale");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Error while loading "));
    EXPECT_EQ(state_.currentFrameId, 0);
    EXPECT_EQ(state_.CharacterList.StoryHeroes.size(), 2u);
    EXPECT_EQ(Current().chars.size(), 1u) << "the old record is kept";
    // Entering the first frame writes the save, and after that it carries version 3 although the
    // migration failed.
    state_.SwitchCurrentFrame(0);
    EXPECT_EQ(Current().version, 3);
}

TEST_F(SaveManagerTest, WritingTwiceWithoutChangeGivesTheSameSave) {
    saves_.sceneStoryTag = "tale";
    saves_.LoadCurrentSaveFile("tale");
    // The state is changed directly after loading, so the first write has something new to carry.
    // Were the second write to append instead of replace, the variable or the characters would
    // appear twice and the texts would differ.
    state_.gameVaribles.push_back(std::make_shared<GameVariable>("x", 1));
    state_.CharacterList.StoryHeroes[0].Clothes = "coat";
    saves_.UpdateSaveFile();
    const std::string first = RecordToJsonText(Current());
    saves_.UpdateSaveFile();
    EXPECT_EQ(RecordToJsonText(Current()), first);
    EXPECT_EQ(Current().charactersList[0].Clothes, "coat");
    EXPECT_EQ(player_.data.CurrentSlot("tale").slotLastActiveDate, TimeText::Today());
}

TEST_F(SaveManagerTest, AfterTheEndOfAnEpisodeNothingIsWrittenBack) {
    saves_.LoadCurrentSaveFile("tale");
    state_.SwitchCurrentFrame(0);
    // What the end panel does: write, move the slot on, stop writing.
    saves_.UpdateSaveFile();
    SaveFile& save = Current();
    save.episodeName = "S1E2";
    save.currentFrame = 0;
    saves_.finishedSaving = true;
    const int writes = player_.writes;
    // A value that no save holds: if this write went through, S1E2 would resume at frame 55
    // instead of 0. finishedSaving has to be set before the scene is left, and it stops the store
    // of the client data as well.
    state_.currentFrameId = 55;
    saves_.UpdateSaveFile();  // leaving the scene
    EXPECT_EQ(Current().episodeName, "S1E2");
    EXPECT_EQ(Current().currentFrame, 0);
    EXPECT_EQ(player_.writes, writes);
}

TEST_F(SaveManagerTest, ReloadAppliesTheSavedFramesChangesOnce) {
    SetFrames({0, 1, 2});
    // Reads as n = n + 1. It is computed when frame 1 is left, not when it is entered.
    Frame(1)->variableChanges.push_back(std::make_shared<GameVariable>(std::vector<std::string>{"n", "n", "1", "+"}));
    Current().version = 3;
    // The first n = n + 1 reads a variable that does not exist yet, which is logged as an error;
    // the capture collects that expected message.
    LogCapture log;
    saves_.LoadCurrentSaveFile("tale");
    state_.SwitchCurrentFrame(1);
    state_.SwitchCurrentFrame(2);  // leaves frame 1: n = 1
    state_.SwitchCurrentFrame(1);  // the save records frame 1 with n = 1
    ASSERT_EQ(Current().gameVariables.at(0).value, 1);

    // A second model and manager stand for a restart. They share only the player data with the
    // first pair, so what they know comes from the save.
    GameStateModel reloaded;
    SaveManager reloadedSaves;
    reloadedSaves.LoadCurrentSaveFile("tale");
    EXPECT_EQ(reloaded.currentFrameId, 1);
    reloaded.SwitchCurrentFrame(2);
    // The save holds 1 and leaving frame 1 adds 1, giving 2. Applying the frame's change during
    // the load as well would give 3.
    EXPECT_EQ(reloaded.gameVaribles.at(0)->value, 2);
}

}  // namespace
}  // namespace lumen
