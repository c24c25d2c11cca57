// An episode played through the real story engine, game state, save manager and player-data
// owner: what reaches the user data file, and what a reload (of the scene, of the program)
// gives back.
#include <gtest/gtest.h>

#include "account/client_data_service.h"
#include "account/user_data_manager.h"
#include "account_test_support.h"
#include "platform/debug_log.h"
#include "state/game_state_model.h"
#include "state/save_manager.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace lumen {
namespace {

using testing_support::DataFolderTest;

constexpr const char* kHeroes = R"({"version":1,"storyTag":"tale","StoryHeroes":[
  {"name":"Alex","path":"alex","aliases":["Sasha"],"BodyType":"m1","FaceState":"normal","Clothes":"suit"},
  {"name":"Вивьен","path":"Main","BodyType":"slim","BodyState":"default","FaceState":"normal","Clothes":"jeans"}]})";

constexpr const char* kScript = R"(VAR trust = 0
Alex: Привет. #C, Sasha, Clothes, Coat
#O, Red Dress, Clothes, dress_red
Вивьен: Hi
~ trust = trust + 2
#S, вивьен, before
#C, Вивьен, Clothes, dress_red
Alex: Bye #E, Smile
Вивьен: Again
#X, 1
)";

// One story scene: the scene objects in the order episode loading makes and uses them.
struct StoryScene {
    GameStateModel state;
    SaveManager saves;
    std::vector<int32_t> shown;

    explicit StoryScene(const std::string& tag) {
        saves.sceneStoryTag = tag;
        FrameFormerService::CleanAllData();
        LogCapture quiet;
        EXPECT_TRUE(state.LoadCharacterList(kHeroes));
        saves.LoadCurrentSaveFile(tag);
        TokenizationService tokens;
        tokens.strings = SplitText(kScript, '\n');
        tokens.Tokenization();
        FrameFormerService former;
        former.ConstructFrames();
        former.RunPasses();
        state.FrameChanged.Subscribe([this](const std::shared_ptr<StoryFrame>& f) { Show(f); });
        Show(state.GetCurrentFrame());
    }
    ~StoryScene() { FrameFormerService::CleanAllData(); }

    void Show(const std::shared_ptr<StoryFrame>& frame) {
        shown.push_back(frame->id);
        for (const auto& m : frame->macroses) m->OnEnter();
    }
    /// What a tap does on a line of dialogue.
    void Tap() {
        auto frame = state.GetCurrentFrame();
        ASSERT_EQ(frame->type, FrameType::TEXT);
        state.SwitchCurrentFrame(frame->exitFrame);
    }
    std::string Line() { return state.GetCurrentFrame()->actor + ": " + state.GetCurrentFrame()->line; }
    Character& Hero(const char* name) { return *state.GetCharacterByName(name); }
};

using StoryPlay = DataFolderTest;

TEST_F(StoryPlay, PlayedStateReachesTheFileAndComesBack) {
    auto owner = std::make_unique<UserDataManager>();
    owner->InitializeStory("tale");
    owner->EnterSave("tale");
    int32_t frameAtAgain = -1;
    {
        StoryScene scene("tale");
        EXPECT_EQ(scene.Line(), "Alex: Привет.");
        EXPECT_EQ(scene.Hero("Alex").Clothes, "coat") << "found by alias";
        scene.Tap();
        EXPECT_EQ(scene.Line(), "Вивьен: Hi");
        scene.Tap();
        // The tag and variable lines before a line of dialogue belong to its frame: entered
        // with it, applied when it is left.
        EXPECT_EQ(scene.Line(), "Alex: Bye");
        EXPECT_EQ(scene.Hero("Alex").FaceState, "smile");
        EXPECT_EQ(scene.Hero("Вивьен").Clothes, "dress_red");
        EXPECT_EQ(scene.state.gameVaribles.at(0)->value, 0);
        scene.Tap();
        EXPECT_EQ(scene.Line(), "Вивьен: Again");
        EXPECT_EQ(scene.state.gameVaribles.at(0)->value, 2);
        EXPECT_EQ(scene.Hero("Alex").FaceState, "smile") << "looks stay until changed";
        frameAtAgain = scene.state.currentFrameId;
    }
    ClientDataService::WaitForPendingWrites();
    GameClientData file = ClientDataService::LoadSaveData();
    const SaveFile& saved = file.savesIds.at(0).savesData.back();
    EXPECT_EQ(saved.version, 3);
    EXPECT_EQ(saved.hasStartedEpisode, 1);
    EXPECT_EQ(saved.currentFrame, frameAtAgain);
    ASSERT_EQ(saved.gameVariables.size(), 1u);
    EXPECT_EQ(saved.gameVariables[0].name, "trust");
    EXPECT_EQ(saved.gameVariables[0].value, 2);
    EXPECT_EQ(saved.mainSavedClothes.Clothes.itemList.at(0).path, "dress_red");
    ASSERT_EQ(saved.savedCharStateVariables.size(), 1u);
    EXPECT_EQ(saved.savedCharStateVariables[0].name, "before");
    EXPECT_EQ(file.savesIds[0].savesData.front().currentFrame, 0) << "the snapshot stays behind";
    EXPECT_EQ(file.savesIds[0].slotLastActiveDate, TimeText::Today());

    // The program starts again: the owner is filled from the file, the scene resumes.
    owner.reset();
    owner = std::make_unique<UserDataManager>();
    ASSERT_TRUE(ClientDataService::HasClientData());
    owner->gameClientData = ClientDataService::LoadSaveData();
    {
        StoryScene scene("tale");
        EXPECT_EQ(scene.Line(), "Вивьен: Again");
        EXPECT_EQ(scene.Hero("Alex").Clothes, "coat");
        EXPECT_EQ(scene.Hero("Вивьен").Clothes, "dress_red");
        ASSERT_EQ(scene.state.gameVaribles.size(), 1u);
        EXPECT_EQ(scene.state.gameVaribles[0]->value, 2);
        EXPECT_EQ(scene.state.savedCharStates.size(), 1u);
        scene.Tap();
        EXPECT_EQ(scene.Line(), "...: Конец");
        EXPECT_EQ(scene.state.gameVaribles[0]->value, 2) << "no change applied twice";

        // The end panel: write, move the slot on, stop writing.
        scene.saves.UpdateSaveFile();
        owner->NextEpisode("tale", "S1E2");
        scene.saves.finishedSaving = true;
        owner->UpdateGameClient();
        scene.Tap();  // leaving the scene writes nothing more
    }
    ClientDataService::WaitForPendingWrites();
    const GameClientData reloaded = ClientDataService::LoadSaveData();
    const SaveFile& next = reloaded.savesIds.at(0).savesData.back();
    EXPECT_EQ(next.episodeName, "S1E2");
    EXPECT_EQ(next.currentFrame, 0);
    EXPECT_EQ(next.hasStartedEpisode, 0);
    EXPECT_EQ(next.charactersList.at(0).Clothes, "coat") << "the look carries into the next episode";
}

}  // namespace
}  // namespace lumen
