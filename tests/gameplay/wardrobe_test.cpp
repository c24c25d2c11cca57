// The wardrobe scene opened from the story (and as from the menu) with the real loader: the
// look and items read from the slot's save, the categories and their arrows, hair colours,
// saving into the save or leaving without, the way back, and what is stored afterwards.
#include <gtest/gtest.h>

#include "gameplay/views/hero_view.h"
#include "gameplay/views/wardrobe_view.h"
#include "gameplay/wardrobe_scene.h"
#include "platform/debug_log.h"
#include "platform/ui/button.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "startup/loading_view.h"
#include "state/game_state_model.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

// The story unlocks three bodies, a make-up, two hair styles, two hair colours, a dress and a
// ring for Alex, and then waits on a line of Alex's.
constexpr const char* kScript = R"(Alex: Look at these.
#O, стройная, BodyType, slim
#O, крепкая, BodyType, big
#O, высокая, BodyType, tall
#O, румяна, MakeUp, rouge
#O, короткие, HairState, short
#O, длинные, HairState, long
#O, каштановые, HairType, brown
#O, золотые, HairType, golden
#O, рубашка, Clothes, shirt
#O, красное платье, Clothes, dress_red
#O, кольцо, Trinkets, ring
Alex: Time to dress up.
Alex: Done.
)";

// Shared setup for the tests below. A test opens the scene through OpenFromStory or by name, lets
// WaitForControls run until the view can be clicked, and then works on model() and view(). Both
// dereference wardrobe_, which is null until the first wardrobe has been built and is never
// cleared afterwards, so they are for use while that scene is still loaded.
class WardrobeTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.settings.textTyping = false;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.WritePicture("background/wardrobe.png", art::Gradient(720, 1280, 0xE0C0A0FF, 0x604030FF));
        // Only the big and tall bodies are drawn here. A face is looked up under its body, and a
        // made-up one in a further folder, as in face/slim/rouge/normal.png below, so a new body
        // in the script needs both kinds of picture.
        for (const char* body : {"big", "tall"}) {
            h.WritePicture(std::string("characters/main/body/") + body + "/default.png",
                           art::FigureLayer("body", 0x30A060FF));
            h.WritePicture(std::string("characters/main/face/") + body + "/normal.png", art::FigureLayer("face", 0));
        }
        h.WritePicture("characters/main/face/slim/rouge/normal.png", art::FigureLayer("face", 0));
        h.WritePicture("characters/main/face/slim/wide_smile.png", art::FigureLayer("face", 0));
        // Long hair is added in brown and short hair in golden. The hair colour test counts on
        // exactly these gaps: nothing in black, and no long golden picture.
        h.WritePicture("characters/main/hair/brown/long.png", art::FigureLayer("hair", 0x5A3A22FF));
        h.WritePicture("characters/main/hair/golden/short.png", art::FigureLayer("hair", 0xE0B050FF));
        h.WritePicture("characters/main/trinkets/ring.png", art::FigureLayer("ring", 0xF0D000FF));
        // The shirt has no entry, and the list test relies on that to see the fallback to the key.
        // The last entry translates the name shown for wearing no trinket.
        h.texts.translations = {{"стройная", "slim"},
                                {"крепкая", "strong"},
                                {"румяна", "rouge"},
                                {"красное платье", "red dress"},
                                {"Ничего", "nothing"}};

        env = std::make_shared<WardrobeSceneEnvironment>();
        // The environment holds plain pointers into h, so the scenes that use it have to be gone
        // before h is. TearDown unloads them while both still exist.
        env->playerData = &h.data;
        env->texts = &h.texts;
        env->settings = &h.settings;
        env->defaultStoryTag = StoryHarness::kStoryTag;
        env->storyScene = "Story";
        env->supportedColours = {"black", "brown", "golden"};
        // Runs for each wardrobe built, so a test that opens the scene twice gets the newer one in
        // wardrobe_.
        env->onBuilt = [this](WardrobeScene& scene) { wardrobe_ = &scene; };
        RegisterWardrobeScene(env, "Wardrobe");
        // The menu here is an empty scene that counts how often it is built. The tests recognise a
        // return to the menu by that count going up.
        RegisterScene("Menu", [this](Scene&) { ++menuOpened; });
    }
    void TearDown() override {
        // Scenes go before their names are unregistered and before the members are destroyed,
        // since the callbacks registered in SetUp capture this fixture. The unregistering keeps
        // the names from reaching the next test with a fixture that no longer exists.
        h.app.Scenes().UnloadAll();
        UnregisterScene("Wardrobe");
        UnregisterScene("Menu");
    }

    /// Plays the story to the line where Alex waits and opens the wardrobe from there.
    void OpenFromStory() {
        h.WriteScript("S1E1", kScript);
        ASSERT_TRUE(h.Load());
        // One advance runs through all the #O lines, which do not wait for the player, and stops
        // at the next spoken line. Everything is therefore unlocked by the time the button is
        // checked. A failed ASSERT in here leaves only this helper, and the test that called it
        // goes on.
        h.Advance();
        ASSERT_EQ(h.ShownLine(), "Time to dress up.");
        ASSERT_TRUE(h.scene().CanDress());
        ASSERT_TRUE(h.scene().dressButton->VisibleInHierarchy());
        h.scene().dressButton->Click();
        WaitForControls();
    }
    void WaitForControls() {
        // The null check has to come first, because view() goes through wardrobe_. The waits
        // follow the order of the opening: the controls appear, the black fade ends, and then the
        // hero finishes moving.
        ASSERT_TRUE(h.StepUntil([&] { return wardrobe_ && view().wardrobeUiView->Visible(); }, 20.0));
        ASSERT_TRUE(h.StepUntil([&] { return !view().blackFadeView->isFading; }, 5.0));
        h.StepSeconds(0.5);  // the picture's shift to the middle
    }
    /// Steps until the story scene is back and showing its frame.
    void WaitForStory() {
        // The scene change is waited for first, because h.scene() and ShownLine() are about the
        // story scene and mean something again only once it is active and ready.
        ASSERT_TRUE(h.StepUntil([&] { return h.app.ActiveScene()->Name() == "Story"; }, 10.0));
        ASSERT_TRUE(h.StepUntilReady(20.0, h.readyCount));
    }

    WardrobeViewModel& model() { return *wardrobe_->viewModel; }
    WardrobeView& view() { return *wardrobe_->wardrobeView; }
    std::string Shown() { return view().showText->Text(); }
    // Takes Alex to be the first character in the slot's list. The lookup is made afresh on each
    // call, so a check made after saving reads the slot's current save.
    Character& SavedAlex() { return h.CurrentSave()->charactersList[0]; }

    LoadingView loading;  // outlives the scenes, which let go of it when they go
    StoryHarness h;
    std::shared_ptr<WardrobeSceneEnvironment> env;
    WardrobeScene* wardrobe_ = nullptr;
    int menuOpened = 0;
};

TEST_F(WardrobeTest, OpensWithTheSavedLookTheUnlockedItemsAndTheLoadingScreen) {
    // Set after SetUp has registered the scene, yet still in time: the registration shares env,
    // and the scene reads it when it opens. The sound test sets its callback the same way.
    env->loadingView = &loading;
    std::vector<std::string> statuses;
    // Subscribed before the wardrobe is opened, because the event comes during the opening. The
    // story scene raises it too, hence the check of the name. The routine then waits frame by
    // frame for the loading screen and notes its status once, so a single entry is expected.
    const SubscriptionId watch = h.app.GetEngine().Scenes().SceneLoaded.Subscribe([&](Scene& scene) {
        if (scene.Name() != "Wardrobe") return;
        scene.Routines().Start([&]() -> Routine {
            while (!loading.shown) co_await WaitNextFrame();
            statuses.push_back(loading.m_provider ? loading.m_provider->loadingStatus() : "");
        });
    });
    OpenFromStory();
    EXPECT_EQ(statuses, std::vector<std::string>{"Подготавливаем гардероб..."});
    EXPECT_FALSE(loading.shown) << "closed once the looks are in";
    // The handler refers to the local list of statuses, so it is removed before that list goes out
    // of scope.
    h.app.GetEngine().Scenes().SceneLoaded.Unsubscribe(watch);
    EXPECT_EQ(h.data.lastVisitedScene, "Story");
    EXPECT_EQ(model().mainCharacter.Clothes, "shirt");
    EXPECT_EQ(model().mainCharacter.FaceState, "normal");
    EXPECT_EQ(model().currentCategory, 0);
    EXPECT_EQ(Shown(), "Slim") << "body and make-up first, the current body's name";
    EXPECT_TRUE(view().leftHeroView->Body->HasPicture());
    EXPECT_EQ(view().leftHeroView->graphicsRoot->AnchoredPosition().x, view().leftHeroView->MiddleAnchorPosition.x)
        << "shifted to the middle";
    EXPECT_FALSE(view().saveStateButton->Interactable()) << "nothing changed yet";
    const auto opened = h.transport->Of(LogType::WARDROBE_OPEN);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], R"({"storyTag":"tale"})");
}

TEST_F(WardrobeTest, BodyAndMakeUpStepThroughEveryPairAndWrapAround) {
    OpenFromStory();
    // Three bodies and two make-ups (none first, then rouge): six pairs, body by body.
    const auto& bodies = model().mainCharacterData.BodyType.itemList;
    const auto& makeUps = model().mainCharacterData.MakeUp.itemList;
    ASSERT_EQ(bodies.size(), 3u);
    ASSERT_EQ(makeUps.size(), 2u);
    EXPECT_EQ(makeUps[0].path, "");
    // The look written as body/make-up. No make-up has an empty path, so a bare slim body reads
    // "slim/".
    auto pair = [&] { return model().mainCharacter.BodyType + "/" + model().mainCharacter.MakeUp; };
    std::vector<std::string> seen = {pair()}, expected;
    const int start = model().currentItem;
    // The body is item / 2 and the make-up item % 2, so item 3 is the second body with rouge.
    // Seven entries are expected: the opening pair and one for each of six clicks, with i = 6
    // giving (start + 6) % 6 = start again.
    for (int i = 0; i < 7; ++i) {
        const int item = (start + i) % 6;
        expected.push_back(bodies[size_t(item / 2)].path + "/" + makeUps[size_t(item % 2)].path);
    }
    for (int i = 0; i < 6; ++i) {
        view().rightArrow->Click();
        seen.push_back(pair());
        // The label uses the translated name, so the body stored as "big" reads "Strong". With
        // make-up the two names are joined, and only the first letter of the whole label is
        // raised.
        if (model().mainCharacter.BodyType == "big") {
            EXPECT_EQ(Shown(), model().mainCharacter.MakeUp.empty() ? "Strong" : "Strong + rouge");
        }
    }
    EXPECT_EQ(seen, expected) << "the seventh step is the first pair again";
    view().leftArrow->Click();
    // Six clicks have led back to start, so one to the left is start - 1. It is written as + 5 to
    // keep the remainder from going negative: from 0 it gives 5, the last pair.
    EXPECT_EQ(model().currentItem, (start + 5) % 6);
    EXPECT_TRUE(view().saveStateButton->Interactable());
}

TEST_F(WardrobeTest, ListsWrapAndTheSaveButtonFollowsWhetherTheLookChanged) {
    OpenFromStory();
    // Selectors go by index: 0 is body and make-up, 1 hair, 2 clothes and 3 trinkets. The other
    // tests use the same numbers.
    view().categorySelectors[2]->Click();
    EXPECT_TRUE(view().categoryButtons[2]->Visible());
    EXPECT_FALSE(view().categoryButtons[0]->Visible());
    EXPECT_EQ(Shown(), "Рубашка") << "an untranslated name shows its key, first letter in upper case";
    view().leftArrow->Click();
    EXPECT_EQ(model().mainCharacter.Clothes, "dress_red") << "left from the first is the last";
    EXPECT_EQ(Shown(), "Red dress");
    EXPECT_TRUE(view().saveStateButton->Interactable());
    view().rightArrow->Click();
    EXPECT_EQ(model().mainCharacter.Clothes, "shirt");
    // The button compares the look with the saved one and does not remember that something was
    // clicked: two changes that cancel out disable it again.
    EXPECT_FALSE(view().saveStateButton->Interactable()) << "back to the saved look";

    // Trinkets offer wearing none first.
    view().categorySelectors[3]->Click();
    EXPECT_EQ(Shown(), "Nothing");
    view().rightArrow->Click();
    EXPECT_EQ(model().mainCharacter.Trinkets, "ring");
    EXPECT_TRUE(view().leftHeroView->Trinkets->HasPicture());
}

TEST_F(WardrobeTest, HairColoursWithoutAPictureForTheStyleAreHidden) {
    OpenFromStory();
    view().categorySelectors[1]->Click();
    EXPECT_TRUE(view().colourPanel->Visible());
    // One entry per colour button, in the order of env->supportedColours: black, brown, golden.
    auto shown = [&] {
        std::vector<bool> out;
        for (Button* button : view().supportedColours) out.push_back(button->Visible());
        return out;
    };
    // Short hair exists in brown and golden; no colour has a black picture.
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(view().colourButtons[1]->Visible()) << "the current colour is marked";
    view().supportedColours[2]->Click();
    EXPECT_EQ(model().mainCharacter.HairType, "golden");
    EXPECT_TRUE(view().colourButtons[2]->Visible());
    EXPECT_FALSE(view().colourButtons[1]->Visible());
    EXPECT_TRUE(view().saveStateButton->Interactable());
    // Golden is still the chosen colour when the style changes, and long hair has no golden
    // picture, so the golden button disappears although it was the one picked last.
    view().rightArrow->Click();  // long hair: only in brown
    EXPECT_EQ(model().mainCharacter.HairState, "long");
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
}

TEST_F(WardrobeTest, SavingKeepsTheLookInTheSaveAndTheStoryShowsIt) {
    OpenFromStory();
    // A copy, not a reference, because the save is replaced or changed further on and the counts
    // at the end need the state from before.
    const clothingCharData unlocked = h.CurrentSave()->mainSavedClothes;
    view().categorySelectors[2]->Click();
    view().rightArrow->Click();
    // Writes are counted from here, since loading the story and opening the wardrobe may have
    // written already.
    const int writes = h.data.writeCount;
    view().saveStateButton->Click();
    EXPECT_EQ(SavedAlex().Clothes, "dress_red");
    EXPECT_EQ(h.data.writeCount, writes + 1) << "written locally";
    // Saving changes the face on screen to a smile. That face is one of the names the stored lists
    // are checked for below.
    EXPECT_EQ(model().mainCharacter.FaceState, "wide_smile");
    view().saveStateButton->Click();  // a second press while leaving does nothing more
    view().restoreButton->Click();
    EXPECT_EQ(h.data.writeCount, writes + 1);
    EXPECT_EQ(SavedAlex().Clothes, "dress_red");

    WaitForStory();
    EXPECT_EQ(h.data.lastVisitedScene, "Wardrobe");
    EXPECT_EQ(menuOpened, 0);
    // Checks the story's own running state and not just the save, so the saved look must have been
    // read back when the scene was loaded again.
    EXPECT_EQ(h.scene().gameState->GetCharacterByName("Alex")->Clothes, "dress_red");
    EXPECT_EQ(h.ShownLine(), "Time to dress up.");
    // What the wardrobe adds to the offered items is not stored with the slot.
    h.scene().saveManager->UpdateSaveFile();
    const clothingCharData& stored = h.CurrentSave()->mainSavedClothes;
    // Each entry pairs a layer as stored now with the same layer as copied before saving. An empty
    // path stands for wearing none. The size check expects exactly double: a layer with 1 item
    // before must hold 2, and an empty one must stay empty.
    for (const auto& [name, layer, before] : {std::tuple{"FaceState", &stored.FaceState, &unlocked.FaceState},
                                              {"BodyState", &stored.BodyState, &unlocked.BodyState},
                                              {"MakeUp", &stored.MakeUp, &unlocked.MakeUp},
                                              {"Trinkets", &stored.Trinkets, &unlocked.Trinkets}}) {
        SCOPED_TRACE(name);
        for (const clothingItemData& item : layer->itemList) {
            EXPECT_FALSE(item.path.empty() || item.path == "default" || item.path == "normal" ||
                         item.path == "wide_smile")
                << item.path;
        }
        // The frame came again and unlocked its items again; nothing else was added.
        EXPECT_EQ(layer->itemList.size(), 2 * before->itemList.size());
    }
}

TEST_F(WardrobeTest, LeavingWithoutSavingPutsTheSavedLookBack) {
    OpenFromStory();
    view().categorySelectors[2]->Click();
    view().rightArrow->Click();
    EXPECT_EQ(model().mainCharacter.Clothes, "dress_red");
    const int writes = h.data.writeCount;
    view().restoreButton->Click();
    // The model goes back to the saved look at the click itself, before the scene changes, so the
    // label and the save button can be checked while the wardrobe is still there.
    EXPECT_EQ(model().mainCharacter.Clothes, "shirt");
    EXPECT_EQ(Shown(), "Рубашка");
    EXPECT_FALSE(view().saveStateButton->Interactable());
    EXPECT_EQ(h.data.writeCount, writes);
    WaitForStory();
    EXPECT_EQ(h.scene().gameState->GetCharacterByName("Alex")->Clothes, "shirt");
}

TEST_F(WardrobeTest, OpenedFromTheMenuItGoesBackToTheMenu) {
    h.WriteScript("S1E1", kScript);
    ASSERT_TRUE(h.Load());
    h.Advance();
    // The wardrobe is opened by name here and reads the slot's save, so the story's unlocked items
    // have to be in that save first.
    h.scene().saveManager->UpdateSaveFile();
    for (const bool returnParameter : {false, true}) {
        SCOPED_TRACE(returnParameter ? "with a return target" : "the menu left last");
        // The menu opens the wardrobe by name; the scene left last is the menu itself, or the
        // return target says where to go.
        h.data.lastVisitedScene = returnParameter ? "Story" : "Menu";
        // Compared as a difference, because the second round starts with the menu already opened
        // once.
        const int before = menuOpened;
        SceneParameters parameters = {{"story", StoryHarness::kStoryTag}};
        // In this round the scene left last is the story, so arriving at the menu shows that the
        // return parameter takes precedence.
        if (returnParameter) parameters["return"] = "Menu";
        h.app.LoadScene("Wardrobe", parameters);
        WaitForControls();
        view().categorySelectors[2]->Click();
        view().rightArrow->Click();
        view().saveStateButton->Click();
        ASSERT_TRUE(h.StepUntil([&] { return menuOpened > before; }, 10.0));
        EXPECT_EQ(h.data.lastVisitedScene, "Wardrobe");
        // The second round starts from what the first one saved. Round one goes right from shirt
        // to dress_red; round two goes right from dress_red, the last of two, and wraps to shirt.
        EXPECT_EQ(SavedAlex().Clothes, returnParameter ? "shirt" : "dress_red");
    }
}

TEST_F(WardrobeTest, AnItemWhosePictureIsMissingHidesItsLayer) {
    std::string script = kScript;
    // Inserted just before the line Alex waits on, so the hat is unlocked after the ring and
    // before the wardrobe can be opened. No picture is written for it.
    script.insert(script.find("Alex: Time"), "#O, шляпа, Trinkets, lost_hat\n");
    h.WriteScript("S1E1", script);
    ASSERT_TRUE(h.Load());
    h.Advance();
    h.scene().dressButton->Click();
    WaitForControls();
    view().categorySelectors[3]->Click();
    // The list is none, ring, lost_hat, so two clicks are enough. The limit of three ends the loop
    // if the hat is not offered, and the next check then fails.
    for (int i = 0; i < 3 && model().mainCharacter.Trinkets != "lost_hat"; ++i) view().rightArrow->Click();
    EXPECT_EQ(model().mainCharacter.Trinkets, "lost_hat");
    EXPECT_FALSE(view().leftHeroView->Trinkets->Visible());
    EXPECT_TRUE(view().leftHeroView->Body->Visible());
    // The look with the missing picture is saved too, so this also covers the story loading a hero
    // who wears it.
    view().saveStateButton->Click();
    WaitForStory();
    EXPECT_EQ(h.ShownLine(), "Time to dress up.");
}

TEST_F(WardrobeTest, TheDressButtonWaitsForABodyAHairStyleAndClothes) {
    h.WriteScript("S1E1",
                  "Alex: One.\n#O, рубашка, Clothes, shirt\nAlex: Two.\n#O, короткие, HairState, short\n"
                  "#O, стройная, BodyType, slim\nAlex: Three.\n");
    ASSERT_TRUE(h.Load());
    // One entry per spoken line: nothing unlocked at the first, clothes alone at the second, and
    // clothes, hair and body at the third. Only the last may show the button.
    std::vector<bool> offered = {h.scene().dressButton->Visible()};
    for (int i = 0; i < 2; ++i) {
        h.Advance();
        offered.push_back(h.scene().dressButton->Visible());
    }
    EXPECT_EQ(offered, (std::vector<bool>{false, false, true}));
    UnregisterScene("Wardrobe");
    h.Advance();
    EXPECT_FALSE(h.scene().dressButton->Visible()) << "no wardrobe scene to open";
}

TEST_F(WardrobeTest, ItsInStoryMenuSwitchesTheWardrobesMusicAndLeavesForTheMenuWithoutTheEdits) {
    int switches = 0;
    // Takes the place of the program's own switch. It sets both flags together, as the menu's
    // single sound button expects, and the count shows that each press came through here once.
    env->setSoundAndMusic = [&](bool on) {
        h.settings.sound = h.settings.music = on;
        ++switches;
    };
    h.WriteSilentWav("music/wardrobe.wav");
    OpenFromStory();
    AudioOutput& music = h.app.GetEngine().Audio().Music();
    // The music fades out and in by a step a frame (at most 160 frames).
    auto fade = [&] { h.StepSeconds(2.0, 0.01); };
    // Two seconds in steps of 0.01 are 200 frames, which covers the longest fade of 160. The step
    // size matters, because the fade goes by frames and not by time.
    fade();
    ASSERT_TRUE(music.IsPlaying());
    // Counts all music started since the app began, including any from the story, so only the
    // difference from playsBefore says something about the wardrobe.
    auto musicPlays = [&] {
        int plays = 0;
        for (const AudioPlayRecord& r : h.app.AudioPlays()) plays += r.output == "music" ? 1 : 0;
        return plays;
    };
    const int playsBefore = musicPlays();

    // The story's statistic from the slot (whatever the variable's case); no progress here.
    h.CurrentSave()->gameVariables.emplace_back("strength", 4);
    view().categorySelectors[2]->Click();
    view().rightArrow->Click();
    ASSERT_EQ(model().mainCharacter.Clothes, "dress_red");
    ASSERT_NE(wardrobe_->storyMenu, nullptr);
    StoryMenuView& menu = *wardrobe_->storyMenu;
    ASSERT_TRUE(view().menuButton->VisibleInHierarchy());
    ASSERT_TRUE(view().menuButton->Click());
    h.StepSeconds(0.4, 0.05);
    EXPECT_FLOAT_EQ(menu.panel->AnchoredPosition().y, 0.0f);
    EXPECT_EQ(menu.statsText->Text(), "<sprite name=Strength> 4   ");
    EXPECT_FALSE(menu.percentText->VisibleInHierarchy());
    EXPECT_FALSE(menu.dressButton->VisibleInHierarchy()) << "already in the wardrobe";

    // Sound off: the settings get both off, and the wardrobe's music stops; on again, it plays.
    ASSERT_TRUE(menu.soundButton->Click());
    EXPECT_FALSE(h.settings.sound);
    EXPECT_FALSE(h.settings.music);
    EXPECT_EQ(menu.soundImage->GetSprite(), menu._soundOffSprite);
    fade();
    EXPECT_FALSE(music.IsPlaying());
    ASSERT_TRUE(menu.soundButton->Click());
    EXPECT_EQ(switches, 2);
    fade();
    EXPECT_TRUE(music.IsPlaying());
    // Turning the sound on again starts the music exactly once; a second start would make the
    // difference 2.
    EXPECT_EQ(musicPlays(), playsBefore + 1);

    // The way out: the player's data written, the look on screen not saved, the menu opened.
    const int writes = h.data.writeCount;
    ASSERT_TRUE(menu.exitButton->Click());
    // Leaving writes the player's data even though the edits are dropped, so the write count alone
    // does not tell whether the look was saved. The check of Clothes does.
    EXPECT_GT(h.data.writeCount, writes);
    EXPECT_EQ(h.data.lastVisitedScene, "Wardrobe");
    EXPECT_EQ(SavedAlex().Clothes, "shirt");
    h.Step();
    EXPECT_EQ(menuOpened, 1);
}

}  // namespace
}  // namespace lumen::test
