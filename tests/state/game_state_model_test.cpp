// The game state: current frame resolution, the order of a frame change, variables, character
// look-up and the entering macros acting on the real state.
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "state/game_state_model.h"
#include "story/macros.h"
#include "story_state_fixture.h"

namespace lumen {
namespace {

using testing_support::MemoryPlayerData;
using testing_support::StoryStateTest;

using GameStateTest = StoryStateTest;

TEST_F(GameStateTest, NearestFrameResolution) {
    SetFrames({10, 14, 20});
    struct Case {
        int32_t saved;
        int32_t expected;
    };
    // The nearest id wins and a tie goes to the earlier frame: 12 is 2 away from both 10 and 14
    // and gives 10, 17 is 3 away from 14 and 20 and gives 14. Ids outside the list end at its
    // first or last frame.
    const Case cases[] = {{12, 10}, {13, 14}, {25, 20}, {14, 14}, {-7, 10}, {17, 14}};
    GameStateModel state;
    for (const Case& c : cases) {
        state.currentFrameId = c.saved;
        // Reading the frame also repairs the state: the id that was found is written back, so the
        // next read matches exactly.
        auto frame = state.GetCurrentFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->id, c.expected) << "saved " << c.saved;
        EXPECT_EQ(state.currentFrameId, c.expected);
    }
    // With no frames there is nothing to fall back on, and callers get null.
    SetFrames({});
    state.currentFrameId = 3;
    EXPECT_EQ(state.GetCurrentFrame(), nullptr);
}

TEST_F(GameStateTest, SwitchAppliesChangesThenSavesThenRaises) {
    SetFrames({0, 1, 2});
    // The changes of a frame are applied when it is left, not when it is entered. These two run in
    // list order: gold becomes 5, then gold + 2 makes 7.
    Frame(1)->variableChanges.push_back(std::make_shared<GameVariable>("gold", 5));
    Frame(1)->variableChanges.push_back(
        std::make_shared<GameVariable>(std::vector<std::string>{"gold", "gold", "2", "+"}));

    MemoryPlayerData player;
    player.data.GetUserSaveData("tale", 0);
    GameStateModel state;
    SaveManager saves;
    saves.LoadCurrentSaveFile("tale");  // also makes frame 0 current and writes once
    ASSERT_EQ(player.writes, 1);
    // Done before any handler is attached, so the record below holds just the effects of leaving
    // frame 1.
    state.SwitchCurrentFrame(1);

    std::vector<std::string> order;
    state.GameVariableChanged.Subscribe([&](const std::shared_ptr<GameVariable>& v, int32_t diff) {
        order.push_back("change " + v->name + " " + std::to_string(diff));
    });
    // Looks at the save at the very moment it is written. This shows that both the new frame id
    // and the changed variable are already in it, which a check after the switch could not tell.
    player.onWrite = [&] {
        const SaveFile* save = saves.CurrentSave();
        order.push_back("save frame " + std::to_string(save->currentFrame) + " gold " +
                        std::to_string(save->gameVariables.at(0).value));
    };
    state.FrameChanged.Subscribe(
        [&](const std::shared_ptr<StoryFrame>& f) { order.push_back("frame " + std::to_string(f->id)); });

    // Leaving frame 1 reports the differences 5 and 2, then writes once, then tells the
    // subscribers. A handler for the new frame can therefore rely on the variables and the save
    // being up to date.
    state.SwitchCurrentFrame(2);
    EXPECT_EQ(order, (std::vector<std::string>{"change gold 5", "change gold 2", "save frame 2 gold 7", "frame 2"}));
}

TEST_F(GameStateTest, ASwitchToAMissingFrameIsCorrectedWhenRaised) {
    SetFrames({0, 3, 9});
    GameStateModel state;
    int32_t shown = -1;
    state.SwitchCurrentFrame(40);
    EXPECT_EQ(state.currentFrameId, 40) << "without subscribers nothing resolves the id";
    // Raising the event needs the frame itself, and looking it up is what corrects the id: 40 is
    // past the end, so frame 9 is shown and stored.
    state.FrameChanged.Subscribe([&](const std::shared_ptr<StoryFrame>& f) { shown = f->id; });
    state.SwitchCurrentFrame(40);
    EXPECT_EQ(shown, 9);
    EXPECT_EQ(state.currentFrameId, 9);
}

TEST_F(GameStateTest, FirstChangeBecomesTheVariable) {
    SetFrames({0, 1});
    auto increment = std::make_shared<GameVariable>(std::vector<std::string>{"x", "x", "1", "+"});
    // The frame and the state will share this one object once it has been applied, which explains
    // the differences checked below.
    Frame(1)->variableChanges.push_back(increment);
    GameStateModel state;
    std::vector<int32_t> diffs;
    state.GameVariableChanged.Subscribe([&](const std::shared_ptr<GameVariable>&, int32_t d) { diffs.push_back(d); });
    LogCapture log;  // the first "x + 1" reads a missing x as 0 and says so
    state.SwitchCurrentFrame(1);
    // The first departure computes 0 + 1 and reports 1. In the second the change is the stored
    // variable itself: it becomes 2, old and new value are read from the same object, and the
    // reported difference is 0.
    state.SwitchCurrentFrame(1);  // leave frame 1 ...
    state.SwitchCurrentFrame(1);  // ... twice
    ASSERT_EQ(state.gameVaribles.size(), 1u);
    EXPECT_EQ(state.gameVaribles[0], increment) << "the change object itself is stored";
    EXPECT_EQ(state.gameVaribles[0]->value, 2);
    EXPECT_EQ(diffs, (std::vector<int32_t>{1, 0}));

    auto set = std::make_shared<GameVariable>("x", 10);
    // A separate object of the same name updates the existing variable, so the difference is 10 -
    // 2 = 8 and the list does not grow.
    state.SetGameVariable(set);
    EXPECT_EQ(diffs.back(), 8);
    EXPECT_EQ(state.gameVaribles[0]->value, 10);
    EXPECT_EQ(state.gameVaribles.size(), 1u);
}

TEST_F(GameStateTest, CharacterLookUp) {
    GameStateModel state;
    // The order matters: "Sasha" is an alias of the first hero and the name of the second, so the
    // search has to take the characters one by one, testing name and aliases together.
    state.CharacterList.StoryHeroes = {Hero("Alex", "alex", {"Sasha"}), Hero("Sasha", "sasha"),
                                       Hero("Вивьен", "Main", {"Виви"})};
    struct Case {
        const char* name;
        const char* expectedPath;  // nullptr: none
    };
    const Case cases[] = {{"SASHA", "alex"},  // alias of an earlier character beats a later name
                          {"alex", "alex"},
                          {"ВИВЬЕН", "Main"},
                          {"виви", "Main"},
                          {"Nobody", nullptr}};
    for (const Case& c : cases) {
        Character* found = state.GetCharacterByName(c.name);
        if (!c.expectedPath) {
            EXPECT_EQ(found, nullptr) << c.name;
        } else {
            ASSERT_NE(found, nullptr) << c.name;
            EXPECT_EQ(found->path, c.expectedPath) << c.name;
        }
    }
    // Unlike names, paths are case-sensitive: "main" does not find "Main".
    EXPECT_EQ(state.GetCharacterByPath("main"), nullptr) << "paths compare exactly";
    ASSERT_NE(state.GetCharacterByPath("Main"), nullptr);
}

TEST_F(GameStateTest, LoadCharacterList) {
    GameStateModel state;
    // The JSON holds a key that the record does not have, and loading still succeeds.
    ASSERT_TRUE(state.LoadCharacterList(
        R"({"version":1,"storyTag":"t","StoryHeroes":[{"name":"A","aliases":["B"],"unknown":1}]})"));
    ASSERT_EQ(state.CharacterList.StoryHeroes.size(), 1u);
    EXPECT_EQ(state.CharacterList.storyTag, "t");
    LogCapture log;
    // A failed parse leaves the list that was loaded before in place and logs one error.
    EXPECT_FALSE(state.LoadCharacterList("not json"));
    EXPECT_EQ(state.CharacterList.StoryHeroes.size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// Runs macros against a real state. They are not handed the state; they reach it through the
// runtime, where constructing state_ has registered it.
class EnteringMacros : public StoryStateTest {
protected:
    void SetUp() override {
        StoryStateTest::SetUp();
        Character alex = Hero("Alex", "alex", {"Sasha"});
        alex.BodyType = "m1";
        alex.Clothes = "suit";
        alex.HairType = "short";
        state_.CharacterList.StoryHeroes = {alex, Hero("Вивьен", "Main")};
    }
    // Plays the life of a macro in its order: created from its parameters, given the frame that
    // holds it, then entered. The actor has to be set before the second step, as macros without a
    // character parameter take it from the frame.
    void Enter(std::vector<std::string> params, const char* actor = "") {
        auto macro = Macros::Create(params);
        StoryFrame holder;
        holder.actor = actor;
        macro->OnFinishedForming(holder);
        macro->OnEnter();
    }
    // Returns the live element, so tests can both change the hero and see what a macro did to him.
    Character& Alex() { return state_.CharacterList.StoryHeroes[0]; }
    GameStateModel state_;
};

TEST_F(EnteringMacros, ClothesAndEmotion) {
    // The hero and the layer are matched in any case, and the value is stored in lower case: "Tux"
    // becomes "tux". SetByName itself keeps the case, so the lowering belongs to the macro.
    Enter({"C", "SASHA", "Clothes", "Tux"});
    EXPECT_EQ(Alex().Clothes, "tux");
    Enter({"C", "alex", "shoes", "boots"});
    Enter({"C", "nobody", "clothes", "x"});
    EXPECT_EQ(Alex().Clothes, "tux");
    // No hero is named in the parameters; the emotion goes to the speaker of the frame.
    Enter({"E", "Smile"}, "Alex");
    EXPECT_EQ(Alex().FaceState, "smile");
    Enter({"E", "Sad"}, "Ghost");  // no such speaker: nothing happens
    EXPECT_EQ(Alex().FaceState, "smile");
}

TEST_F(EnteringMacros, SaveAndRestoreALook) {
    Enter({"W", "alex", "party"});  // never saved: nothing
    EXPECT_EQ(Alex().Clothes, "suit");

    Enter({"S", "Alex", "party"});
    ASSERT_EQ(state_.savedCharStates.size(), 1u);
    EXPECT_EQ(state_.savedCharStates[0].name, "party");
    EXPECT_EQ(state_.savedCharStates[0].character.Clothes, "suit");

    Alex().Clothes = "pyjamas";
    Alex().HairType = "long";
    Alex().BodyType = "m2";
    Enter({"S", "alex", "party"});  // replaces the entry of the same name and hero
    ASSERT_EQ(state_.savedCharStates.size(), 1u);
    EXPECT_EQ(state_.savedCharStates[0].character.Clothes, "pyjamas");
    // The stored look is edited by hand so that it differs from the live hero in clothes, hair
    // type and body type. Each layer then shows whether the restore touched it.
    state_.savedCharStates[0].character.Clothes = "suit";
    state_.savedCharStates[0].character.HairType = "bald";
    state_.savedCharStates[0].character.BodyType = "m9";

    Alex().Clothes = "coat";
    // A non-empty body state blocks the body type for this restore, yet is itself overwritten with
    // the saved empty one. That is why the same macro run again gives "m9".
    Alex().BodyState = "sitting";
    Enter({"W", "alex", "party"});
    EXPECT_EQ(Alex().Clothes, "suit");
    EXPECT_EQ(Alex().HairType, "long") << "hair type is never restored";
    EXPECT_EQ(Alex().BodyType, "m2") << "body type only when the body state is empty";
    EXPECT_EQ(Alex().BodyState, "");

    Enter({"W", "alex", "party"});
    EXPECT_EQ(Alex().BodyType, "m9") << "now the body state was empty";

    // An unknown hero adds no entry.
    Enter({"S", "nobody", "party"});
    EXPECT_EQ(state_.savedCharStates.size(), 1u);
}

TEST_F(EnteringMacros, OpenClothesAppendsEveryTime) {
    // The parameters are the shown name, the layer and the path. Both texts are stored in lower
    // case, and a repeated item is added again.
    Enter({"O", "Red Dress", "CLOTHES", "Dress_Red"});
    Enter({"O", "Red Dress", "CLOTHES", "Dress_Red"});
    Enter({"O", "Boots", "shoes", "boots"});
    ASSERT_EQ(state_.mainSavedClothes.Clothes.itemList.size(), 2u);
    EXPECT_EQ(state_.mainSavedClothes.Clothes.itemList[0].showName, "red dress");
    EXPECT_EQ(state_.mainSavedClothes.Clothes.itemList[0].path, "dress_red");
}

TEST_F(EnteringMacros, OnceOptionsReadTheRealState) {
    EXPECT_FALSE(state_.IsReChoiceMade("Уйти"));
    state_.reChoicesMade.push_back("Уйти");
    // Asks through the runtime instead of the local object, which is the way the story code reads
    // the choices made.
    EXPECT_TRUE(StoryRuntime::GameState()->IsReChoiceMade("Уйти"));
}

TEST(GameStateLifetime, SingletonFollowsTheObject) {
    {
        // The inner block ends the object's life. Both global pointers must be cleared with it, or
        // later code would reach a destroyed state.
        GameStateModel state;
        EXPECT_EQ(GameStateModel::singleton, &state);
        EXPECT_EQ(StoryRuntime::GameState(), &state);
    }
    EXPECT_EQ(GameStateModel::singleton, nullptr);
    EXPECT_EQ(StoryRuntime::GameState(), nullptr);
}

}  // namespace
}  // namespace lumen
