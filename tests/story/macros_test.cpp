// Story macros: what each tag makes, what it writes when forming is finished, what it does when
// its frame is entered (through fakes of the game state, server and presenter).
#include <gtest/gtest.h>

#include "platform/random.h"
#include "story/char_state_rules.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/story_json.h"
#include "story/story_runtime.h"
#include "story/text_utils.h"
#include "story_test_util.h"

namespace lumen {
namespace {

// One row of the table: the tag followed by its parameters, as already split from the script line,
// then what creation must give and what it must log on the way.
struct MacroCase {
    std::vector<std::string> params;
    const char* json;  // MacrosToJson, or "" when construction fails
    std::vector<std::string> log;
};

class MacroTable : public ::testing::TestWithParam<MacroCase> {};

const char* kCountError = " - ошибка с количеством аргументов в этой строке";

TEST_P(MacroTable, Create) {
    const MacroCase& c = GetParam();
    // The capture has to exist before Create runs, because the log is compared too, even for rows
    // that fail. Only MacroError counts as failed construction; another exception escapes and
    // fails the test.
    LogCapture capture;
    std::string got;
    try {
        got = MacrosToJson(*Macros::Create(c.params)).dump();
    } catch (const MacroError&) {
        got = "";
    }
    // The comparison is on the JSON text, so the order of the keys and the unescaped Cyrillic
    // matter as well as the values.
    EXPECT_EQ(got, c.json);
    EXPECT_EQ(test::DescribeLog(capture.Lines()), c.log);
}

// Names are lowered, while texts keep their case: V gives `Hello, world`. O keeps the case of its
// layer, C lowers it. T counts choices from 1 but stores them from 0, so 2 becomes 1. F without a
// name fails, while M without one has an empty name. A surplus parameter is logged for M and
// ignored silently for AP, and stops neither. E is built with type C and an empty hero, which the
// speaker fills later. Tags are case-sensitive: f gives a plain Macros and a logged error.
const MacroCase kMacroCases[] = {
    {{"F", "Room"},
     R"({"class":"BackgroundMacros","type":"F","referencedParams":["F","Room"],"background":"room"})",
     {}},
    {{"F"}, "", {std::string("E: F") + kCountError}},
    {{"M"}, R"({"class":"MusicMacros","type":"M","referencedParams":["M"],"music":""})", {}},
    {{"M", "Song", "x"},
     R"({"class":"MusicMacros","type":"M","referencedParams":["M","Song","x"],"music":"song"})",
     {std::string("E: M,Song,x") + kCountError}},
    {{"Z", "Door"}, R"({"class":"SoundMacros","type":"Z","referencedParams":["Z","Door"],"sound":"door"})", {}},
    {{"PPL"}, R"({"class":"PPLMacros","type":"PPL","referencedParams":["PPL"],"layer":""})", {}},
    {{"PARTICLE", "Snow"},
     R"({"class":"ParticleMacros","type":"PARTICLE","referencedParams":["PARTICLE","Snow"],"_particleType":"snow"})",
     {}},
    {{"V", "Hello", "world"},
     R"({"class":"AddInfoMacros","type":"V","referencedParams":["V","Hello","world"],"addInfo":"Hello, world"})",
     {}},
    {{"K", "Intro", "Play"},
     R"({"class":"CutSceneMacros","type":"K","referencedParams":["K","Intro","Play"],"cutsceneName":"intro","action":"play"})",
     {}},
    {{"G", "Tetris"},
     R"({"class":"MiniGameMacros","type":"G","referencedParams":["G","Tetris"],"miniGameName":"tetris"})",
     {}},
    {{"TITR", "Sea", "Глава 1"},
     R"({"class":"TitleMacros","type":"TITR","referencedParams":["TITR","Sea","Глава 1"],"background":"sea","text":"Глава 1"})",
     {}},
    {{"VID", "Clip"},
     R"({"class":"VideoMacros","type":"VID","referencedParams":["VID","Clip"],"videoLink":"clip"})",
     {}},
    {{"X", "1"}, R"({"class":"SpecialCodeActionMacros","type":"X","referencedParams":["X","1"],"specialCode":1})", {}},
    {{"X", "one"}, "", {}},
    {{"T", "10", "2"},
     R"({"class":"TimerMacros","type":"T","referencedParams":["T","10","2"],"defaultChoice":1,"duration":10})",
     {}},
    {{"RAND", "Luck", "1", "7"},
     R"({"class":"RandomVariableMacros","type":"RAND","referencedParams":["RAND","Luck","1","7"],"varName":"luck","lowerBound":1,"upperBound":7})",
     {}},
    {{"E", "Smile"},
     R"({"class":"EmotionMacros","type":"C","referencedParams":["C"],"hero":"","layer":"FaceState","newData":"smile"})",
     {}},
    {{"E", "Alex", "smile"},
     R"({"class":"EmotionMacros","type":"C","referencedParams":["C"],"hero":"","layer":"FaceState","newData":"alex"})",
     {std::string("E: E,Alex,smile") + kCountError}},
    {{"C", "Alex", "Clothes", "Red"},
     R"({"class":"ClothesChangeMacros","type":"C","referencedParams":["C","Alex","Clothes","Red"],"hero":"alex","layer":"clothes","newData":"red"})",
     {}},
    {{"O", "Red Dress", "Clothes", "Dress_Red"},
     R"({"class":"OpenClothesMacros","type":"O","referencedParams":["O","Red Dress","Clothes","Dress_Red"],"showName":"red dress","layer":"Clothes","clothing":"dress_red"})",
     {}},
    {{"S", "Alex", "Party"},
     R"({"class":"SaveCharStateMacros","type":"S","referencedParams":["S","Alex","Party"],"hero":"alex","saveState":"party"})",
     {}},
    {{"W", "Alex", "Party"},
     R"({"class":"RestoreCharStateMacros","type":"W","referencedParams":["W","Alex","Party"],"hero":"alex","saveState":"party"})",
     {}},
    {{"MOVECAM", "Left"},
     R"({"class":"MoveCameraMacros","type":"MOVECAM","referencedParams":["MOVECAM","Left"],"side":"left"})",
     {}},
    {{"A", "5"},
     R"({"class":"AchievementMacros","type":"A","referencedParams":["A","5"],"achivID":5,"achievementText":null})",
     {}},
    {{"A", "5", "Брава"},
     R"({"class":"AchievementMacros","type":"A","referencedParams":["A","5","Брава"],"achivID":5,"achievementText":"Брава"})",
     {}},
    {{"AP", "7", "ignored"},
     R"({"class":"AchievementProposedMacros","type":"AP","referencedParams":["AP","7","ignored"],"achivID":7})",
     {}},
    {{"Fon", "room"},
     R"({"class":"Macros","type":"Fon","referencedParams":["Fon","room"]})",
     {"E: Внимание, вы пытаетесь создать несуществующий макрос Fon,room. (Возможно он написан русской буквой)"}},
    {{"f", "room"},
     R"({"class":"Macros","type":"f","referencedParams":["f","room"]})",
     {"E: Внимание, вы пытаетесь создать несуществующий макрос f,room. (Возможно он написан русской буквой)"}},
};

// Each row becomes a test of its own, numbered by its position, so inserting a row in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Tags, MacroTable, ::testing::ValuesIn(kMacroCases));

TEST(Macros, FailedTagLeavesFrameWithoutIt) {
    LogCapture capture;
    auto built = test::BuildScript("#T, ten, 1\nAlex: hi");
    // A failing tag does not stop the build: the line still becomes a frame, and the reason goes
    // to the log. The frame carries the emotion normal for alex although the script names none, so
    // a default is added when a line has no E.
    EXPECT_EQ(built.frames, (std::vector<std::string>{"2 TEXT Alex:hi ->-1 #E:normal@alex"}));
    EXPECT_TRUE(capture.Has(
        LogLevel::Error,
        "Строчка T ten 1(примерный номер строки: 0) ломает создание фреймов. \nПо причине 'ten' is not an integer"));
}

TEST(Macros, FormingWritesViewModel) {
    test::BuildScript(
        "#F, Room\n#M, Song\n#Z, Door\n#PPL, Blur\n#PARTICLE, Snow\n#V, Hello, world\n#K, Intro, Play\n#G, Tetris\n"
        "#TITR, Sea, Title\n#VID, Clip\n#T, 10, 2\nAlex: hi");
    // BuildScript leaves its frames in this static list, replacing those of the script before.
    // Eleven tags and one line make a single frame, because the tags attach to the line that
    // follows them.
    ASSERT_EQ(FrameFormerService::frames.size(), 1u);
    const StoryFrameViewModel& m = FrameFormerService::frames[0]->sfvm;
    EXPECT_EQ(m.background, "room");
    EXPECT_EQ(m.music, "song");
    EXPECT_EQ(m.sound, "door");
    EXPECT_EQ(m.postProcessLayer, "blur");
    EXPECT_EQ(m.particles, "snow");
    EXPECT_EQ(m.addInfo, "Hello, world");
    EXPECT_TRUE(m.isTimedChoice);
    // The script says 2 and the stored index is 1, since choices are counted from 0 here.
    EXPECT_EQ(m.defaultTimerChoice, 1);
    EXPECT_EQ(m.timerDuration, 10);
    // Reverse script order: the tag nearest the line comes first.
    std::vector<std::string> screens;
    // The screen's fields are joined into one string so that type, name, action and order are
    // compared together. The timer and the background are kept in fields of their own and add no
    // screen.
    for (const auto& s : m.extraScreens)
        screens.push_back(std::string(ScreenTypeName(s.type)) + ":" + s.subType + ":" + s.action);
    EXPECT_EQ(screens, (std::vector<std::string>{"VIDEO:clip:", "TITLE:sea:Title",
                                                 "MINI_GAME:tetris:", "CUT_SCENE:intro:play"}));
}

TEST(Macros, EndMarkerPutsEndPanelOnItsLine) {
    test::BuildScript("Alex: bye\n#X, 1");
    ASSERT_EQ(FrameFormerService::frames.size(), 2u);
    // This refers into the static list of frames, so it must not be used after the next
    // BuildScript, which replaces them.
    const auto& end = *FrameFormerService::frames[1];
    EXPECT_EQ(end.actor + ":" + end.line, "...:Конец");
    ASSERT_EQ(end.sfvm.extraScreens.size(), 1u);
    EXPECT_EQ(end.sfvm.extraScreens[0].type, ScreenType::END_PANEL);
    // Only code 1 makes an ending. With code 2 the tag stays with the following line and adds no
    // screen.
    test::BuildScript("#X, 2\nAlex: a");
    EXPECT_TRUE(FrameFormerService::frames[0]->sfvm.extraScreens.empty());
}

TEST(Macros, RandDrawsOncePerLoadWithinBounds) {
    for (uint64_t seed = 1; seed < 40; ++seed) {
        // The value is drawn while the script is built, so the seed has to be set first. Entering
        // the frame is not needed: the number is already stored in its variable change.
        Random::Seed(seed);
        test::BuildScript("#RAND, Luck, 1, 7\nAlex: hi");
        const auto& changes = FrameFormerService::frames[0]->variableChanges;
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0]->name, "luck");
        EXPECT_GE(changes[0]->value, 1);
        // The upper bound is exclusive, so 1 and 7 give values from 1 to 6. Many seeds are tried
        // because one draw could stay within the bounds by chance.
        EXPECT_LT(changes[0]->value, 7);
        EXPECT_TRUE(changes[0]->parameters.empty());
    }
    test::BuildScript("#RAND, x, 4, 4\nAlex: hi");
    // Equal bounds leave the half-open range empty, and the lower bound is then the value.
    EXPECT_EQ(FrameFormerService::frames[0]->variableChanges[0]->value, 4);
}

// [SECTION] Entering frames

class FakeGameState : public StoryGameState {
public:
    GameVariableList variables;
    std::vector<std::string> calls;
    std::vector<std::string> reChoices;
    const GameVariableList& GetGameVariables() const override { return variables; }
    // Storing is left to the real StoreGameVariable, which updates the list and reports the change
    // through the callback, where the difference is recorded.
    void SetGameVariable(const std::shared_ptr<GameVariable>& change) override {
        StoreGameVariable(variables, change, [&](const std::shared_ptr<GameVariable>& c, int32_t diff) {
            calls.push_back("changed " + c->name + " " + std::to_string(diff));
        });
    }
    void SetCharacterLayer(const std::string& hero, const std::string& layer, const std::string& data) override {
        calls.push_back("layer " + hero + " " + layer + " " + data);
    }
    void SaveCharState(const std::string& hero, const std::string& state) override {
        calls.push_back("save " + hero + " " + state);
    }
    void RestoreCharState(const std::string& hero, const std::string& state) override {
        calls.push_back("restore " + hero + " " + state);
    }
    void AddUnlockedClothing(const std::string& layer, const std::string& showName, const std::string& path) override {
        calls.push_back("wardrobe " + layer + " " + showName + " " + path);
    }
    // Matches the option's exact text, so a test marks an option as used by adding its wording to
    // reChoices.
    bool IsReChoiceMade(const std::string& text) const override {
        return std::find(reChoices.begin(), reChoices.end(), text) != reChoices.end();
    }
};

class FakeServer : public StoryServer {
public:
    std::vector<std::string>* calls = nullptr;
    bool succeed = true;
    std::vector<std::function<void(const std::string&)>> pendingPrices;
    std::vector<int32_t> priceRequests;
    // Answers before it returns, with the outcome set in `succeed`. That is why a presenter call
    // made from onDone stands in the list before the fetch that follows. The two flags are written
    // as 0 or 1.
    void GetAchievement(int32_t id, bool proposition, bool directEarn, std::function<void(bool)> onDone) override {
        calls->push_back("achievement " + std::to_string(id) + " " + std::to_string(proposition) + " " +
                         std::to_string(directEarn));
        onDone(succeed);
    }
    void FetchGameServer() override { calls->push_back("fetch"); }
    // Keeps the callback instead of calling it, so a test can look at a choice whose price is
    // still unknown and answer later, in an order of its choosing.
    void FetchChoicePrice(int32_t id, std::function<void(const std::string&)> onSuccess) override {
        priceRequests.push_back(id);
        pendingPrices.push_back(std::move(onSuccess));
    }
};

class FakePresenter : public StoryPresenter {
public:
    // Null until MacroEnter's SetUp points it at the shared list, so the fake cannot be called
    // before that.
    std::vector<std::string>* calls = nullptr;
    void SetBackgroundPosition(int32_t p) override { calls->push_back("camera " + std::to_string(p)); }
    void OnAchivementGot(const std::string& text) override { calls->push_back("got " + text); }
    void OnAchivementProposed(int32_t id) override { calls->push_back("proposed " + std::to_string(id)); }
};

class FakePlayer : public StoryPlayerData {
public:
    bool HasPaidChoice(int32_t id) const override { return id == 12; }
};

// Installs the three fakes for the length of one test. The installations are declared after the
// fakes they refer to: members are destroyed in reverse order, so an installation ends while its
// fake is still alive. Declaring them the other way round would break this.
class MacroEnter : public ::testing::Test {
protected:
    FakeGameState state;
    FakeServer server;
    FakePresenter presenter;
    StoryRuntime::GameStateInstallation stateInstalled{state};
    StoryRuntime::ServerInstallation serverInstalled{server};
    StoryRuntime::PresenterInstallation presenterInstalled{presenter};
    void SetUp() override {
        server.calls = &state.calls;
        presenter.calls = &state.calls;
    }
    // Creates a macro and enters it without a script or frame, so nothing fills in a speaker; an E
    // tag would keep its empty hero here.
    void Enter(const std::vector<std::string>& params) { Macros::Create(params)->OnEnter(); }
};

TEST_F(MacroEnter, LookAndCameraAndAchievements) {
    Enter({"C", "Alex", "Clothes", "Red"});
    Enter({"O", "Red Dress", "Clothes", "Dress_Red"});
    Enter({"S", "Alex", "Party"});
    Enter({"W", "Alex", "Party"});
    Enter({"MOVECAM", "LEFT"});
    Enter({"MOVECAM", "right"});
    Enter({"MOVECAM", "up"});
    Enter({"A", "5", "Well done"});
    Enter({"A", "6"});
    Enter({"AP", "7"});
    Enter({"F", "room"});
    // The side is lowered first, so LEFT gives 4 and right -4; an unknown side gives 0. An
    // achievement with a text is announced between the request and the fetch, one without a text
    // is not. A asks with flags 0 1, AP with 1 0. The F tag leaves no entry, as its work is done
    // when the frame is formed.
    EXPECT_EQ(state.calls,
              (std::vector<std::string>{"layer alex clothes red", "wardrobe Clothes red dress dress_red",
                                        "save alex party", "restore alex party", "camera 4", "camera -4", "camera 0",
                                        "achievement 5 0 1", "got Well done", "fetch", "achievement 6 0 1", "fetch",
                                        "achievement 7 1 0", "proposed 7", "fetch"}));
}

TEST_F(MacroEnter, FailedAchievementStillRefetches) {
    server.succeed = false;
    Enter({"A", "5", "Well done"});
    Enter({"AP", "7"});
    // Compared with the successful run, the `got` and `proposed` lines are gone, while both
    // fetches remain.
    EXPECT_EQ(state.calls, (std::vector<std::string>{"achievement 5 0 1", "fetch", "achievement 7 1 0", "fetch"}));
}

TEST_F(MacroEnter, EmotionOfEachFrameTargetsItsSpeaker) {
    test::BuildScript("#E, Smile\nAlex: hi\nBob: hey");
    const auto& frames = FrameFormerService::frames;
    ASSERT_EQ(frames.size(), 2u);
    for (const auto& m : frames[0]->macroses) m->OnEnter();
    for (const auto& m : frames[1]->macroses) m->OnEnter();
    // Each emotion got its hero from the actor of its own frame. Bob's line has no E, so he gets
    // normal and does not inherit Alex's smile.
    EXPECT_EQ(state.calls, (std::vector<std::string>{"layer alex FaceState smile", "layer bob FaceState normal"}));
}

TEST_F(MacroEnter, SharedEmotionTakesSpeakerOfHolderToldLast) {
    // Both lines join the same choice frame and so share its emotion macro.
    test::BuildScript("{x:\n  Alex: a\n- else:\n  Bob: b\n}\n#E, Smile\n* [opt]\n  Carl: c");
    const auto& frames = FrameFormerService::frames;
    ASSERT_GE(frames.size(), 3u);
    ASSERT_EQ(frames[1]->actor, "Alex");
    ASSERT_EQ(frames[2]->actor, "Bob");
    // Compares pointers, not contents: both frames hold the same macro object, which has room for
    // one hero. Bob's frame was told last and overwrote alex, so entering Alex's frame sets the
    // layer of bob.
    ASSERT_EQ(frames[1]->macroses.front(), frames[2]->macroses.front());
    frames[1]->macroses.front()->OnEnter();
    EXPECT_EQ(state.calls, (std::vector<std::string>{"layer bob FaceState smile"}));
}

TEST_F(MacroEnter, PricedOptionAsksServerAndTakesAnswer) {
    test::ConstructOnly("* [Pay;12]\n* [Free]\n* [Pay more;3]");
    // The number after the semicolon is the id to ask a price for. Free has none and sends no
    // request, so pendingPrices[1] belongs to choices[2], not to choices[1].
    EXPECT_EQ(server.priceRequests, (std::vector<int32_t>{12, 3}));
    const auto& choices = FrameFormerService::frames[1]->choices;
    server.pendingPrices[0]("25");
    // An answer that is not a number leaves the price at 0 and does not throw.
    server.pendingPrices[1]("not a number");
    EXPECT_EQ(choices[0]->price, 25);
    EXPECT_EQ(choices[2]->price, 0);
    FakePlayer player;
    {
        StoryRuntime::PlayerDataInstallation installed(player);
        state.reChoices = {"Free"};
        // Being paid is looked up by id in the player data, being used by text in the game state.
        // The two are independent: Pay is paid but not used, Free is used.
        EXPECT_TRUE(choices[0]->wasPaid());
        EXPECT_FALSE(choices[2]->wasPaid());
        EXPECT_TRUE(choices[1]->wasUsed());
        EXPECT_FALSE(choices[0]->wasUsed());
    }
    // The player data went with its installation at the end of the block, and without it an option
    // counts as not paid.
    EXPECT_FALSE(choices[0]->wasPaid());
}

// A plain TEST without the MacroEnter fixture, so no game state, server or presenter is installed.
// The loop has no checks of its own: it passes when entering each macro neither crashes nor
// throws.
TEST(MacroRuntime, NothingInstalledDoesNothing) {
    for (auto params : std::vector<std::vector<std::string>>{{"C", "a", "b", "c"},
                                                             {"O", "a", "b", "c"},
                                                             {"S", "a", "b"},
                                                             {"W", "a", "b"},
                                                             {"MOVECAM", "left"},
                                                             {"A", "1"},
                                                             {"AP", "1"}}) {
        Macros::Create(params)->OnEnter();
    }
    test::ConstructOnly("* [Pay;12]");
    EXPECT_EQ(FrameFormerService::frames[1]->choices[0]->price, 0);
    EXPECT_FALSE(FrameFormerService::frames[1]->choices[0]->wasUsed());
    EXPECT_EQ(StoryRuntime::GetText("Ключ"), "Ключ");
    std::shared_ptr<TitleMacros> title;
    {
        StoryRuntime::TextLookupInstallation installed(
            std::make_shared<StoryRuntime::TextLookup>([](const std::string& key) { return "<" + key + ">"; }));
        // The title looks its text up while it is created, so this has to happen inside the block.
        // It keeps the result, `<Ключ>`, after the lookup is gone.
        title = std::dynamic_pointer_cast<TitleMacros>(Macros::Create({"TITR", "Sea", "Ключ"}));
    }
    EXPECT_EQ(StoryRuntime::GetText("Ключ"), "Ключ") << "the lookup went with its installation";
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "<Ключ>");
}

// [SECTION] Look rules

struct TestCharacter {
    std::string name, BodyType, BodyState, FaceState, MakeUp, Trinkets, Clothes, HairType, HairState, Scar;
};
struct TestCharState {
    std::string name;
    TestCharacter character;
};

TEST(LookRules, RestoreTakesLayersAndBodyTypeOnlyWithoutBodyState) {
    TestCharacter saved{"Alex", "tall", "sit", "smile", "red", "ring", "dress", "long", "braid", "cheek"};
    TestCharacter live{"Alex", "short", "", "sad", "", "", "jeans", "short", "bun", ""};
    RestoreLookFrom(live, saved);
    // The live BodyState is empty, so the saved body type is taken. The rule has to look at
    // BodyState before overwriting it with sit; afterwards it would no longer be empty.
    EXPECT_EQ(live.BodyType, "tall");
    EXPECT_EQ(live.BodyState, "sit");
    // Joining the six layers checks them in one go, including those that were empty in the live
    // look, such as MakeUp and Scar.
    EXPECT_EQ(live.FaceState + live.MakeUp + live.Trinkets + live.Clothes + live.HairState + live.Scar,
              "smileredringdressbraidcheek");
    EXPECT_EQ(live.HairType, "short");  // never restored
    TestCharacter standing{"Alex", "short", "stand", "", "", "", "", "", "", ""};
    RestoreLookFrom(standing, saved);
    // Here the character already had the state stand, so the body type stays short, while the
    // state itself is still replaced.
    EXPECT_EQ(standing.BodyType, "short");
    EXPECT_EQ(standing.BodyState, "sit");
}

TEST(LookRules, SaveReplacesMatchingEntryOrAppends) {
    std::vector<TestCharState> list;
    TestCharacter a{"Alex"};
    a.Clothes = "one";
    SaveCharStateInto(list, "alex", "party", a);
    a.Clothes = "two";
    // Same hero and state as before, so the entry is overwritten and the list does not grow. The
    // hero is given as alex while the character's name is Alex, and the entry is still found.
    SaveCharStateInto(list, "alex", "party", a);
    TestCharacter b{"Bob"};
    // Bob uses the same state name, party, yet gets an entry of his own: the hero is part of the
    // match, which makes the expected size 2.
    SaveCharStateInto(list, "bob", "party", b);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].character.Clothes, "two");
    EXPECT_NE(FindSavedCharState(list, "bob", "party"), nullptr);
    EXPECT_EQ(FindSavedCharState(list, "bob", "never"), nullptr);
}

}  // namespace
}  // namespace lumen
