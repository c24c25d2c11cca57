// Cut-scenes: the four camera moves from their configs, the screen in the story with its taps,
// its fallbacks and the optional close button, the gallery of saved cut-scenes uploaded to the
// real game server, the one-time hint, and the sliding mover of the "saved" pop-up.
#include <gtest/gtest.h>

#include <fstream>

#include "backend_process.h"
#include "gameplay/cutscene_save_service.h"
#include "gameplay/game_server_requests.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/cutscene_moves.h"
#include "gameplay/views/cutscene_save_controller.h"
#include "gameplay/views/cutscene_view.h"
#include "gameplay/views/move_story_menu.h"
#include "gameplay/views/save_message_popup_view.h"
#include "loopback_account.h"
#include "platform/debug_log.h"
#include "platform/memory_settings_store.h"
#include "platform/ui/scene.h"
#include "server/record_requests.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

// The camera moves are tested on a bare image element: Setup places it and repeated Overflight
// calls carry it to its end. The story tests instead load a script with a cut-scene tag, step the
// manual clock until the screen accepts taps, and follow what a tap, the hint or the close button
// does. The gallery tests put a running game server and an account under the same scene and
// compare what the server stored. The config folder, the settings store and the server are handed
// to the harness's environment before the scene loads, as the scene is built from them. The last
// test drives the sliding panel alone.
SpritePtr PictureOf(int width, int height) {
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t(width) * size_t(height) * 4, 200);
    auto sprite = std::make_shared<Sprite>();
    sprite->image = image;
    sprite->width = width;
    sprite->height = height;
    return sprite;
}

// One move with the state expected right after Setup and once it has run its time. Only the x of
// the positions is compared, since no move goes up or down.
struct MoveCase {
    const char* what;
    CutsceneTypeId type;
    // Type, percent, zoom seconds and horizontal seconds, in that order; a zoom leaves the last at
    // 0 and a slide leaves the two before it at 0.
    CutsceneConfig config;
    Vec2 picture;
    Vec2 sizeBefore;  // the element's size left by the previous cut-scene
    Vec2 startPosition, startSize, endPosition, endSize;
    float seconds;
};

TEST(CutsceneMoves, EachMoveStartsAndEndsWhereItsConfigSays) {
    // A screen area of 600 x 1000; pictures of the fitted height 1000.
    const Vec2 area{600.0f, 1000.0f};
    // Zooming out starts from the picture's size plus 10 % of the size before: 1000 + 120 = 1120
    // high and 750 + 90 = 840 wide. A slide starts at half the difference of the widths, (1800 -
    // 600) / 2 = 600, and ends at the opposite value, so it covers 1200 units in 6 s. For the
    // narrow picture the same formula gives (300 - 600) / 2 = -150, where it stays.
    const std::vector<MoveCase> cases = {
        {"zoom in by 10 % in 5 s: 20 units a second",
         CutsceneTypeId::ZoomIn,
         {CutsceneTypeId::ZoomIn, 10.0f, 5.0f, 0.0f},
         {750, 1000},
         area,
         {0, 0},
         {750, 1000},
         {0, 0},
         {825, 1100},
         5.0f},
        {"zoom out by 10 % of the size before",
         CutsceneTypeId::ZoomOut,
         {CutsceneTypeId::ZoomOut, 10.0f, 4.0f, 0.0f},
         {750, 1000},
         {900, 1200},
         {0, 0},
         {840, 1120},
         {0, 0},
         {750, 1000},
         4.0f},
        {"a picture three screens wide crosses from the left in its time",
         CutsceneTypeId::FromLeft,
         {CutsceneTypeId::FromLeft, 0.0f, 0.0f, 6.0f},
         {1800, 1000},
         area,
         {600, 0},
         {1800, 1000},
         {-600, 0},
         {1800, 1000},
         6.0f},
        {"and from the right",
         CutsceneTypeId::FromRight,
         {CutsceneTypeId::FromRight, 0.0f, 0.0f, 6.0f},
         {1800, 1000},
         area,
         {-600, 0},
         {1800, 1000},
         {600, 0},
         {1800, 1000},
         6.0f},
        {"a picture narrower than the screen does not move",
         CutsceneTypeId::FromLeft,
         {CutsceneTypeId::FromLeft, 0.0f, 0.0f, 6.0f},
         {300, 1000},
         area,
         {-150, 0},
         {300, 1000},
         {-150, 0},
         {300, 1000},
         6.0f},
    };
    const float dt = 0.1f;
    for (const MoveCase& test : cases) {
        SCOPED_TRACE(test.what);
        ImageElement element;
        // Has to come before Setup, because zooming out takes its starting size from the size it
        // finds on the element.
        element.SetSize(test.sizeBefore);
        std::unique_ptr<IOverflight> move =
            MakeCutsceneMove(test.type, PictureOf(int(test.picture.x), int(test.picture.y)), element);
        ASSERT_TRUE(move);
        move->Setup(int32_t(area.x), int32_t(area.y), test.config);
        EXPECT_NEAR(element.AnchoredPosition().x, test.startPosition.x, 0.01f);
        EXPECT_NEAR(element.Size().x, test.startSize.x, 0.01f);
        EXPECT_NEAR(element.Size().y, test.startSize.y, 0.01f);
        float halfway = 0.0f;
        // Runs two seconds longer than the move lasts, so that a move that does not stop at its
        // end is caught.
        for (float t = 0.0f; t < test.seconds + 2.0f; t += dt) {
            move->Overflight(dt);
            // Picks the step nearest to half time. Height and x are added because each case
            // changes at most one of them, so the sum follows the zoom and the slide alike.
            if (std::abs(t - test.seconds / 2.0f) < dt / 2.0f)
                halfway = element.Size().y + element.AnchoredPosition().x;
        }
        // It stops within one step of its end, and was half way at half time.
        const float step =
            std::max(std::abs(test.endSize.y - test.startSize.y), std::abs(test.endPosition.x - test.startPosition.x)) /
            test.seconds * dt;
        // One step is 2 units for the first zoom (100 units in 5 s, at 0.1 s a step) and 20 for
        // the wide slides (1200 units in 6 s).
        EXPECT_NEAR(element.AnchoredPosition().x, test.endPosition.x, step + 0.01f);
        EXPECT_NEAR(element.Size().y, test.endSize.y, step + 0.01f);
        EXPECT_NEAR(element.Size().x / element.Size().y, test.picture.x / test.picture.y, 0.001f) << "aspect kept";
        const float start = test.startSize.y + test.startPosition.x, end = test.endSize.y + test.endPosition.x;
        // The halfway value is read after the step that begins near half time, so it can run ahead
        // by up to one and a half steps; two are allowed.
        EXPECT_NEAR(halfway, (start + end) / 2.0f, 2.0f * step + 0.01f);
    }
    ImageElement element;
    // An animation has no camera move, so the factory returns null and the caller has to cope with
    // that.
    EXPECT_EQ(MakeCutsceneMove(CutsceneTypeId::Animation, PictureOf(10, 10), element), nullptr);
}

// Two usable configs, a file of another kind and one with broken JSON. The last two lie in the
// folder for every story test, so loading has to get past them and still find the good ones. There
// is no config for zooming out on purpose: another test counts on its absence.
void WriteConfigs(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "zoom_in.json") << R"({"CutsceneTypeId": 1, "Percent": 10, "ZoomDuration": 5})";
    std::ofstream(folder / "from_left.json") << R"({"CutsceneTypeId": 3, "HorizontalDuration": 4})";
    std::ofstream(folder / "notes.txt") << "not a config";
    std::ofstream(folder / "broken.json") << "{";
}

// The story scene with its own cut-scene view.
class CutsceneStoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.settings.textTyping = false;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.WritePicture("background/hall.png", art::Gradient(1536, 1024, 0xC08040FF, 0x402010FF));
        configs = h.StoryDir().parent_path() / "configs";
        WriteConfigs(configs);
        // The environment is read when the scene is built, so this and the settings store must be
        // in place before h.Load().
        h.env->cutsceneConfigFolder = configs.string();
        h.env->settingsStore = &settings;
    }

    /// Loads a script whose cut-scene comes on the second frame and steps until it takes taps.
    void ReachCutscene(const std::string& tag) {
        h.WriteScript("S1E1", "Alex: Before.\n" + tag + "\nAlex: After.\n");
        ASSERT_TRUE(h.Load());
        h.controller().ProceedClick();
        // Returns as soon as the screen is visible. Taps count only once allowClick is set, so a
        // test that wants to tap waits for that itself.
        ASSERT_TRUE(h.StepUntil([&] { return view().root->Visible(); }, 10.0, 0.05));
    }
    CutsceneView& view() { return *h.scene().cutsceneView; }

    StoryHarness h;
    std::filesystem::path configs;
    MemorySettingsStore settings;
};

TEST_F(CutsceneStoryTest, TheCutsceneTakesATapOnlyAfterItsFirstSecondAndAHalf) {
    ReachCutscene("#K, hall, zoom_in");
    EXPECT_TRUE(view().Cutscene->Visible());
    EXPECT_TRUE(view()._isReady);
    const float startHeight = view().Cutscene->Size().y;
    // The end of the fade comes before the end of the tap delay, so the click below arrives at a
    // fully visible screen and is still refused.
    ASSERT_TRUE(h.StepUntil([&] { return !h.scene().blackFadeView->isFading; }, 10.0, 0.05));
    view().tapArea->Click();  // too early: not counted
    EXPECT_FALSE(view().ended());
    ASSERT_TRUE(h.StepUntil([&] { return view().allowClick; }, 10.0, 0.05));
    EXPECT_GT(view().Cutscene->Size().y, startHeight) << "zooming in";
    EXPECT_TRUE(view().SaveButton->Visible());
    view().tapArea->Click();
    EXPECT_TRUE(view().ended());
    ASSERT_TRUE(h.StepUntilReady(10.0));
    EXPECT_EQ(h.ShownLine(), "After.");
    // Ending the cut-scene hides the screen and its save button and also lets go of the picture,
    // so the next one starts without an old image.
    EXPECT_FALSE(view().root->Visible());
    EXPECT_FALSE(view().SaveButton->Visible());
    EXPECT_FALSE(view().Cutscene->HasPicture());
}

// Three ways to have nothing to show: a move without a config, an animation, and a picture that
// does not exist. In each the screen itself opens and takes taps, only the picture stays hidden,
// so the reader is never stuck.
TEST_F(CutsceneStoryTest, WhatCannotBeShownLeavesABlackScreenThatATapEnds) {
    const struct {
        const char* tag;
        LogLevel level;
        const char* log;
    } cases[] = {
        {"#K, hall, zoom_out", LogLevel::Error, "Cutscene config for ZoomOut was not found"},
        {"#K, hall, anim", LogLevel::Info, ""},
        {"#K, nowhere, zoom_in", LogLevel::Warning, "Cutscene picture nowhere not found"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tag);
        StoryHarness story;
        story.settings.textTyping = false;
        story.WriteDefaultHeroes();
        story.WriteDefaultArt();
        story.WritePicture("background/hall.png", art::Gradient(1536, 1024, 0xC08040FF, 0x402010FF));
        // Borrows the folder that the fixture's SetUp has filled; everything else belongs to this
        // case's own harness.
        story.env->cutsceneConfigFolder = configs.string();
        story.WriteScript("S1E1", std::string("Alex: Before.\n") + test.tag + "\nAlex: After.\n");
        // Starts before the load, so messages from reading the configs are captured as well as
        // those from showing the cut-scene.
        LogCapture log;
        ASSERT_TRUE(story.Load());
        CutsceneView& cutscene = *story.scene().cutsceneView;
        story.controller().ProceedClick();
        ASSERT_TRUE(story.StepUntil([&] { return cutscene.allowClick; }, 10.0, 0.05));
        EXPECT_TRUE(cutscene.root->Visible());
        EXPECT_FALSE(cutscene.Cutscene->Visible());
        // An empty text means that no particular message is expected for the case.
        if (*test.log) {
            EXPECT_TRUE(log.Has(test.level, test.log));
        }
        cutscene.tapArea->Click();
        ASSERT_TRUE(story.StepUntilReady(10.0));
        EXPECT_EQ(story.ShownLine(), "After.");
    }
}

TEST_F(CutsceneStoryTest, WithACloseButtonTheFirstTapShowsItAndOnlyItEndsTheScreen) {
    // The hook already set on the environment is kept and called first, so the harness's own
    // preparation still happens. It must be replaced before ReachCutscene, which loads the scene.
    h.env->onBuilt = [previous = h.env->onBuilt](StoryScene& scene) {
        previous(scene);
        scene.cutsceneView->AddCloseButton();
    };
    ReachCutscene("#K, hall, from_left");
    ASSERT_TRUE(h.StepUntil([&] { return view().allowClick; }, 10.0, 0.05));
    view().tapArea->Click();
    EXPECT_FALSE(view().ended());
    EXPECT_TRUE(view().closeButtonCanvasGroup->Visible());
    EXPECT_FALSE(view().closeButton->Interactable()) << "still fading in";
    h.StepSeconds(0.25, 0.05);
    // The button fades in over half a second, so it is half opaque after 0.25 s. One step of 0.05
    // s changes the opacity by 0.1, which the tolerance of 0.11 covers.
    EXPECT_NEAR(view().closeButtonCanvasGroup->GroupAlpha(), 0.5f, 0.11f);
    h.StepSeconds(0.35, 0.05);
    // After 0.6 s in all the fade is over, and only then does the button accept a press.
    EXPECT_TRUE(view().closeButton->Interactable());
    EXPECT_FLOAT_EQ(view().closeButtonCanvasGroup->GroupAlpha(), 1.0f);
    view().tapArea->Click();
    EXPECT_FALSE(view().ended()) << "later taps on the picture do nothing";
    view().closeButton->Click();
    EXPECT_TRUE(view().ended());
    ASSERT_TRUE(h.StepUntilReady(10.0));
    EXPECT_EQ(h.ShownLine(), "After.");
}

TEST_F(CutsceneStoryTest, TheHintShowsOnTheFirstCutsceneOfAStoryOnlyAlsoAcrossSessions) {
    h.WriteScript("S1E1", "Alex: One.\n#K, hall, zoom_in\nAlex: Two.\n#K, hall, from_left\nAlex: Three.\n");
    ASSERT_TRUE(h.Load());
    std::vector<bool> hints;
    for (int i = 0; i < 2; ++i) {
        h.controller().ProceedClick();
        ASSERT_TRUE(h.StepUntil([&] { return view().allowClick; }, 10.0, 0.05));
        hints.push_back(h.scene().cutsceneSaveController->_saveHintPanel->Visible());
        // Ends the screen without a tap, so the loop can go on to the line after it and from there
        // to the second cut-scene.
        view().SkipCutScene();
        ASSERT_TRUE(h.StepUntilReady(10.0));
    }
    EXPECT_EQ(hints, (std::vector<bool>{true, false}));
    // The mark is stored under a key that contains the story's name, so each story shows the hint
    // once.
    EXPECT_EQ(settings.GetInt("CUTSCENE_SAVE_HINT_Tale"), 1);

    // The next session: a new scene with the same settings store.
    StoryHarness again;
    again.settings.textTyping = false;
    // Of what the first session left, only the store and the config folder are passed on. The hint
    // can therefore stay away only because of the stored mark.
    again.env->settingsStore = &settings;
    again.env->cutsceneConfigFolder = configs.string();
    again.WriteDefaultHeroes();
    again.WriteScript("S1E1", "Alex: One.\n#K, hall, zoom_in\nAlex: Two.\n");
    ASSERT_TRUE(again.Load());
    again.controller().ProceedClick();
    ASSERT_TRUE(again.StepUntil([&] { return again.scene().cutsceneView->allowClick; }, 10.0, 0.05));
    EXPECT_FALSE(again.scene().cutsceneSaveController->_saveHintPanel->Visible());
}

// Forwards to the real requests and counts the profile uploads.
class CountingServer : public GameServerRequests {
public:
    void UpdateProfilePublicData(const ProfilePublicData& profile, RequestCallbacks callbacks) override {
        ++uploads;
        // The answer comes after this call has returned, so the lambda has to own the caller's
        // callbacks. A shared pointer keeps them alive and leaves the lambda copyable, as
        // std::function demands.
        auto shared = std::make_shared<RequestCallbacks>(std::move(callbacks));
        RequestCallbacks counted;
        counted.onResolved = [this, shared] {
            // Counted before the caller's own callback runs, so that callback already sees the new
            // number.
            ++resolved;
            if (shared->onResolved) shared->onResolved();
        };
        GameServerRequests::UpdateProfilePublicData(profile, std::move(counted));
    }
    int uploads = 0;
    // Uploads counts requests sent, resolved those answered. Tests wait for the second before they
    // read the server's copy, which may be old until then.
    int resolved = 0;
};

class CutsceneGalleryTest : public CutsceneStoryTest {
protected:
    void SetUp() override {
        CutsceneStoryTest::SetUp();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a server that did not start.
        ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
        account = std::make_unique<LoopbackAccount>(h.app, backend.BaseUrl());
        h.http = account->http;
        ASSERT_GT(account->uid(), 0) << account->answer;
        // Replaces the environment's server before the scene is loaded, so that the uploads
        // started in the scene pass through the counter.
        h.env->server = &server;
        // The show name and its translation differ on purpose: the gallery's category must come
        // out as the translated "A Tale".
        h.data.menuData.StoryData[0].storyShowName = "Сказка";
        h.texts.translations["Сказка"] = "A Tale";
    }
    void TearDown() override {
        // The order matters: scenes go first, while the server object and the connection they may
        // use still exist, then both holders of the connection, and the backend process last, when
        // nothing is left to call it.
        h.app.Scenes().UnloadAll();
        h.http.reset();
        account.reset();
        backend.Stop();
    }
    /// The public profile as the game server keeps it.
    ProfilePublicData Stored() {
        // Asks the server over the network instead of reading h.data, so it shows what was really
        // stored. An answer that cannot be parsed gives an empty profile.
        const std::string answer = NewRequest<FetchProfilePublic>(false)->SendWebRequestHttpClient();
        return RecordFromJsonText<ProfilePublicData>(answer).value_or(ProfilePublicData{});
    }

    lumen::testing::BackendProcess backend;
    std::unique_ptr<LoopbackAccount> account;
    CountingServer server;
};

TEST_F(CutsceneGalleryTest, SavingAddsTheCutsceneOnceAndUploadsTheProfile) {
    int popups = 0;
    // The event is shared by the whole process and the handler refers to a local variable, so it
    // has to be unsubscribed before the test ends.
    auto counter = CutsceneSaveService::OnCutsceneSaved().Subscribe([&](const Cutscene&) { ++popups; });
    ReachCutscene("#K, hall, zoom_in");
    ASSERT_TRUE(h.StepUntil([&] { return view().allowClick; }, 10.0, 0.05));
    ASSERT_TRUE(view().SaveButtonNormal->Visible());
    EXPECT_FALSE(view().SaveButtonSaved->Visible());
    view().SaveButton->Click();
    view().SaveButton->Click();  // the second press only reports success
    EXPECT_TRUE(view().SaveButtonSaved->Visible());
    EXPECT_FALSE(view().SaveButtonNormal->Visible());
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(h.scene().saveMessagePopup->_moveComponent->isPanelShown) << "the saved message slides in";
    // The upload runs in the background; the stored profile can be checked only after its answer.
    ASSERT_TRUE(h.StepUntil([&] { return server.resolved == 1; }, 10.0, 0.05));
    EXPECT_EQ(server.uploads, 1);

    const ProfilePublicData stored = Stored();
    ASSERT_EQ(stored.UserCutscenes.size(), 1u);
    EXPECT_EQ(stored.UserCutscenes[0].Category, "A Tale");
    ASSERT_EQ(stored.UserCutscenes[0].Cutscenes.size(), 1u);
    const Cutscene& saved = stored.UserCutscenes[0].Cutscenes[0];
    EXPECT_EQ(saved.Name, "hall");
    EXPECT_EQ(saved.Action, "zoom_in");
    EXPECT_EQ(saved.storyPath, "Tale");

    // Shown again, it comes up saved; removing it empties the gallery on the server too.
    const CutsceneProfileAccess access{&h.data, &server, &h.texts};
    EXPECT_TRUE(CutsceneSaveService::IsCutsceneSaved(access, "hall", "tale"));
    // The pointer leads into the gallery's own list and must not be used after this call, which
    // removes the entry. As it was the last in its category, the category goes too, and the change
    // is uploaded as a second request.
    CutsceneSaveService::RemoveLiked(access, &h.data.profilePublic.UserCutscenes[0].Cutscenes[0]);
    EXPECT_TRUE(h.data.profilePublic.UserCutscenes.empty());
    ASSERT_TRUE(h.StepUntil([&] { return server.resolved == 2; }, 10.0, 0.05));
    EXPECT_TRUE(Stored().UserCutscenes.empty());
    CutsceneSaveService::OnCutsceneSaved().Unsubscribe(counter);
}

TEST_F(CutsceneGalleryTest, WithoutAProfileNothingIsSavedAndTheButtonKeepsItsLook) {
    // Set after SetUp has signed in and before the scene loads, so the account exists and only the
    // public profile is missing.
    h.data.hasProfilePublic = false;
    ReachCutscene("#K, hall, zoom_in");
    ASSERT_TRUE(h.StepUntil([&] { return view().allowClick; }, 10.0, 0.05));
    LogCapture log;
    view().SaveButton->Click();
    EXPECT_TRUE(log.Has(LogLevel::Warning, "[CutsceneSaveService] profilePublicData == null, сохранение невозможно"));
    EXPECT_TRUE(view().SaveButtonNormal->Visible());
    EXPECT_EQ(server.uploads, 0);
}

TEST_F(CutsceneStoryTest, TheGalleryReplaysAPictureItHoldsWithTheSameMove) {
    h.WriteScript("S1E1", "Alex: One.\n");
    ASSERT_TRUE(h.Load());
    // A saved cut-scene as the profile gallery has it: the picture already loaded.
    auto picture = std::make_shared<Image>(art::Gradient(1536, 1024, 0x204080FF, 0x102040FF));
    // Goes straight to the view, without a tag in the script: the gallery passes the loaded image
    // and the name of a config.
    view().Show(picture, "from_left");
    EXPECT_TRUE(view().root->Visible());
    ASSERT_TRUE(view().Cutscene->HasPicture());
    // The same image object is shown, not a copy of it.
    EXPECT_EQ(view().Cutscene->GetImage(), picture);
    const float start = view().Cutscene->AnchoredPosition().x;
    EXPECT_GT(start, 0.0f) << "the left part in view";
    h.StepSeconds(1.0, 0.1);
    // The picture starts to the right of the middle, which brings its left part into view, and
    // then moves left. One of the config's four seconds is enough to see the direction.
    EXPECT_LT(view().Cutscene->AnchoredPosition().x, start);
    // Puts the view back to its idle state, so the missing picture below is judged without the one
    // shown before.
    view().Cleanup();
    view().Show(ImagePtr(), "from_left");  // nothing to show: the screen stays black
    EXPECT_FALSE(view().Cutscene->Visible());
}

TEST(MoveStoryMenuTest, TouchesKeepThePanelShownAndItSlidesOutThreeSecondsAfterTheLast) {
    HeadlessApp app;
    Scene* scene = app.LoadScene([](Scene&) {}, "mover");
    ViewContext context;
    context.scheduler = &scene->Routines();
    context.clock = &app.GetEngine().Clock();
    auto& panel = scene->Root().Add<Element>("panel");
    panel.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    // The panel is 200 units high and hangs from the top edge, so y = 0 is fully shown and y = 200
    // lies just above the screen.
    panel.SetSizeDelta({0.0f, 200.0f});
    MoveStoryMenu mover(context, panel, PosStoryMenu::Up);
    EXPECT_EQ(panel.AnchoredPosition().y, 200.0f) << "starts hidden above";
    mover.ShowPanel();
    app.StepSeconds(0.4, 0.1);
    EXPECT_EQ(panel.AnchoredPosition().y, 0.0f);
    // Three touches two seconds apart keep the panel up for six seconds, which is possible only if
    // each touch starts the three-second wait again.
    for (int touch = 0; touch < 3; ++touch) {
        app.StepSeconds(2.0, 0.1);
        EXPECT_TRUE(mover.isPanelShown);
        mover.OnPanelInteracted();
    }
    // 2.9 s after the last touch the panel is still up; at 3.2 s the wait is over and isPanelShown
    // is already false, although the slide has only begun.
    app.StepSeconds(2.9, 0.1);
    EXPECT_TRUE(mover.isPanelShown);
    app.StepSeconds(0.3, 0.1);
    EXPECT_FALSE(mover.isPanelShown);

    // Toggled back while sliding out: in again from where it is, in the full slide time.
    app.StepSeconds(0.1, 0.1);
    const float partWay = panel.AnchoredPosition().y;
    EXPECT_GT(partWay, 0.0f);
    EXPECT_LT(partWay, 200.0f);
    mover.TogglePanel();
    // The way back is shorter than a full slide, yet after 0.2 s the panel is still moving. It
    // takes the whole slide time from any starting point instead of keeping a fixed speed.
    app.StepSeconds(0.2, 0.1);
    EXPECT_GT(panel.AnchoredPosition().y, 0.0f);
    app.StepSeconds(0.2, 0.1);
    EXPECT_EQ(panel.AnchoredPosition().y, 0.0f);

    int hidden = 0;
    mover._hideEvent = [&] { ++hidden; };
    mover.TogglePanel();
    app.StepSeconds(0.4, 0.1);
    // The hide event comes once for a whole slide, not once per frame.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(panel.AnchoredPosition().y, 200.0f);
}

}  // namespace
}  // namespace lumen::test
