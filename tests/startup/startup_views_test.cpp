// The start-up scene's screens on the headless engine: what they draw follows the loading
// screen's logic and the owner's blocking screens, they stop the taps meant for what lies under
// them, and their buttons do what they are for.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../support/stage_picture.h"
#include "account/user_data_manager.h"
#include "platform/headless/headless_app.h"
#include "platform/ui/scene.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"
#include "startup/views/blocking_screen_view.h"
#include "startup/views/loading_screen_view.h"

namespace lumen {
namespace {

// Both values are plain fields, so a test can change them while a loading runs and check that the
// next frame shows the new ones.
struct Provider : ILoadingProvider {
    float progress = 0.4f;
    std::string status = "Получаем данные игрока...";
    float loadingProgress() override { return progress; }
    std::string loadingStatus() override { return status; }
};

// A frame-by-frame object of the scene that refreshes the screens, as the program's does.
struct Refresher : SceneObject {
    // Must be set before the first frame is stepped: calling an empty std::function throws. The
    // scene builders below assign it in the same statement that adds the object.
    std::function<void(const FrameTime&)> refresh;
    void Update(const FrameTime& time) override { refresh(time); }
};

// Taps go to the place where layout really put the element, so a button drawn in one spot but hit
// in another would fail. Bounds of x 100, y 200, width 50, height 20 give {125, 210}.
Vec2 Centre(const Element& element) {
    const Rect r = element.WorldBounds();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

class StartupViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sheets and language are static and outlive a single test, so each test here starts by
        // setting both.
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("ru");
        view.Attach(app.GetEngine().Loop());
        app.LoadScene(
            [this](Scene& scene) {
                // What lies under the screens: a button that must not get their taps.
                auto& under = scene.Root().Add<Button>();
                // The button covers the whole root and is added before the screens, so it lies
                // beneath them and a tap anywhere reaches it unless a screen holds the tap back.
                under.Stretch();
                under.AddListener([this] { ++underTaps; });
                loading = std::make_unique<LoadingScreenView>(view, scene.Root());
                // The three texts are the title, the message used when the state brings none, and
                // the button's label.
                blocking = std::make_unique<BlockingScreenView>(
                    scene.Root(), "connectionScreen",
                    BlockingScreenView::Texts{"Нет соединения", "Нет связи с сервером", "Переподключиться"},
                    [this] { ++reconnects; });
                // The screens are polled: each frame they read the current state of the view and
                // of the blocking screen, so a change made by a test shows up after the next step
                // and not before.
                scene.Add<Refresher>().refresh = [this](const FrameTime& time) {
                    loading->Refresh(time);
                    blocking->Refresh(&screen);
                };
            },
            "screens");
        app.Step();
    }
    void TearDown() override { view.Detach(); }

    // Members are destroyed in reverse order: the two screens go first, then the view that the
    // loading screen was built on, and the app with its scene last. Keep the app at the top.
    HeadlessApp app;
    LoadingView view;
    Provider provider;
    BlockingScreen screen;
    std::unique_ptr<LoadingScreenView> loading;
    std::unique_ptr<BlockingScreenView> blocking;
    int underTaps = 0;
    int reconnects = 0;
};

TEST_F(StartupViewsTest, TheLoadingScreenDrawsItsProviderAndHoldsTheTapsBackUntilItStops) {
    // A control tap in the middle of the 1080 by 1920 stage. It proves that the button beneath can
    // be hit at this point, so a count that later stays at 1 means a screen took the tap.
    app.Tap({540, 960});
    app.StepFrames(2);
    ASSERT_EQ(underTaps, 1) << "nothing covers the button yet";

    view.StartLoading(&provider, true, false, nullptr, false);
    app.Step();
    EXPECT_TRUE(loading->root->VisibleInHierarchy());
    EXPECT_TRUE(loading->barTrack->VisibleInHierarchy());
    EXPECT_FLOAT_EQ(loading->barFill->FillAmount(), 0.4f);
    EXPECT_EQ(loading->statusText->Text(), "Получаем данные игрока...");
    EXPECT_FALSE(loading->funnyText->VisibleInHierarchy());

    // Changed without a new StartLoading call: the running loading has to ask the provider again
    // for its progress and status.
    provider.progress = 0.9f;
    provider.status = "Загружаем меню...";
    app.Tap({540, 960});
    app.StepFrames(2);
    EXPECT_FLOAT_EQ(loading->barFill->FillAmount(), 0.9f);
    EXPECT_EQ(loading->statusText->Text(), "Загружаем меню...");
    EXPECT_EQ(underTaps, 1) << "the loading screen let a tap through";

    // A second start without a stop in between takes over the running loading; with these
    // arguments the bar is hidden while the rest goes on.
    view.StartLoading(&provider, false, false, nullptr, true);
    app.Step();
    EXPECT_FALSE(loading->barTrack->VisibleInHierarchy()) << "a provider without the bar";

    // Stopping must also give the taps back. The same point that was blocked a moment ago now
    // raises the count from 1 to 2.
    view.StopLoading();
    app.Step();
    EXPECT_FALSE(loading->root->VisibleInHierarchy());
    app.Tap({540, 960});
    app.StepFrames(2);
    EXPECT_EQ(underTaps, 2);
}

TEST_F(StartupViewsTest, TheSlowLoadingPanelFadesInOnceAndItsButtonClosesIt) {
    view.StartLoading(&provider, true, false, nullptr, false);
    app.Step();
    EXPECT_FALSE(loading->slowLoadPanel->VisibleInHierarchy());
    // The rotation's 24th message change brings the panel.
    for (int i = 0; i < LoadingView::kTicksPerMessage * LoadingView::kSlowLoadMessages; ++i) view.FixedTick();
    // The ticks are called directly, so the logic has raised its flag before the screen has had a
    // frame to show it. The panel itself appears in the frames stepped next.
    ASSERT_TRUE(view.slowLoadPanelShown);
    // A tenth of a second more than the fade, so that the alpha has reached exactly 1 when it is
    // compared.
    app.StepSeconds(LoadingScreenView::kPanelFadeSeconds + 0.1);
    ASSERT_TRUE(loading->slowLoadPanel->VisibleInHierarchy());
    EXPECT_FLOAT_EQ(loading->slowLoadPanel->GroupAlpha(), 1.0f);
    EXPECT_FALSE(loading->slowLoadText->Text().empty());

    app.Tap(Centre(*loading->slowLoadClose));
    app.StepSeconds(LoadingScreenView::kPanelFadeSeconds + 0.1);
    EXPECT_FALSE(loading->slowLoadPanel->VisibleInHierarchy());
    EXPECT_TRUE(loading->root->VisibleInHierarchy()) << "closing the panel leaves the loading screen up";

    // Thirty more message changes are beyond the 24 that brought the panel the first time, so a
    // count that simply began again would bring it back here.
    for (int i = 0; i < LoadingView::kTicksPerMessage * 30; ++i) view.FixedTick();
    app.StepSeconds(LoadingScreenView::kPanelFadeSeconds + 0.1);
    EXPECT_FALSE(loading->slowLoadPanel->VisibleInHierarchy()) << "the panel comes once per loading";
}

TEST_F(StartupViewsTest, ABlockingScreenFollowsItsStateAndItsButtonActs) {
    app.Step();
    EXPECT_FALSE(blocking->root->VisibleInHierarchy());

    // The text given here replaces the default message, while the title and the label stay those
    // passed to the constructor.
    screen.Set(true, "Ошибка на стороне сервера");
    app.Step();
    ASSERT_TRUE(blocking->root->VisibleInHierarchy());
    EXPECT_EQ(blocking->titleText->Text(), "Нет соединения");
    EXPECT_EQ(blocking->messageText->Text(), "Ошибка на стороне сервера");
    EXPECT_EQ(blocking->buttonText->Text(), "Переподключиться");

    app.Tap({540, 1700});  // beside the panel: blocked, and no action
    app.StepFrames(2);
    EXPECT_EQ(underTaps, 0);
    EXPECT_EQ(reconnects, 0);
    app.Tap(Centre(*blocking->button));
    app.StepFrames(2);
    EXPECT_EQ(reconnects, 1);
    EXPECT_EQ(underTaps, 0);

    // An empty text means "use the default", not "show nothing", so the earlier server error must
    // not linger.
    screen.Set(true, "");
    app.Step();
    EXPECT_EQ(blocking->messageText->Text(), "Нет связи с сервером") << "a screen without a text of its own";

    screen.Set(false, "");
    app.Step();
    EXPECT_FALSE(blocking->root->VisibleInHierarchy());
    app.Tap({540, 960});
    app.StepFrames(2);
    EXPECT_EQ(underTaps, 1);
}

// The screens keep the portrait stage in any window: bars beside it, the portrait picture on
// it, and the button where it is drawn.
TEST(StartupViewsStage, TheLoadingAndBlockingScreensKeepTheirShapeInAnyWindow) {
    // Results are returned by value because the engine that drew them is gone by the time the
    // pictures are compared.
    struct Drawn {
        Image loading;
        Image blocking;
        Rect stage;
        int reconnects = 0;
    };
    // Every window size gets an engine, a view and a scene of its own, so nothing carries over
    // from one size to the next.
    auto draw = [](int32_t width, int32_t height) {
        HeadlessOptions options;
        options.width = width;
        options.height = height;
        HeadlessApp app(options);
        LoadingView view;
        view.Attach(app.GetEngine().Loop());
        Provider provider;
        BlockingScreen screen;
        Drawn drawn;
        std::unique_ptr<LoadingScreenView> loading;
        std::unique_ptr<BlockingScreenView> blocking;
        app.LoadScene(
            [&](Scene& scene) {
                loading = std::make_unique<LoadingScreenView>(view, scene.Root());
                blocking = std::make_unique<BlockingScreenView>(
                    scene.Root(), "connectionScreen",
                    BlockingScreenView::Texts{"Нет соединения", "Нет связи с сервером", "Переподключиться"},
                    [&drawn] { ++drawn.reconnects; });
                scene.Add<Refresher>().refresh = [&](const FrameTime& time) {
                    loading->Refresh(time);
                    blocking->Refresh(&screen);
                };
            },
            "screens");
        view.StartLoading(&provider, true, false, nullptr, false);
        app.Step();
        // Taken before the blocking screen is raised. The second picture has that screen on top of
        // a loading that is still running.
        drawn.loading = app.Frame();
        screen.Set(true, "");
        app.Step();
        drawn.blocking = app.Frame();
        drawn.stage = app.ActiveScene()->Root().StageRect();
        app.Tap(Centre(*blocking->button));
        app.Step();
        // The view is detached while the app and its loop still exist; both are locals that end
        // with this call.
        view.Detach();
        return drawn;
    };

    // 720 by 1280 has the same 9:16 shape as the stage, so the picture fills the window without
    // bars and can serve as the reference.
    const Drawn portrait = draw(720, 1280);
    EXPECT_EQ(portrait.reconnects, 1);
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Drawn wide = draw(width, height);
        // The stage takes the full height and derives its width from it: 720 gives 405, and 1080
        // gives 607.5.
        EXPECT_NEAR(wide.stage.width, float(height) * 1080.0f / 1920.0f, 0.01f);
        // Zero means that the bars are fully black, with no part of a screen spilling over the
        // edge of the stage.
        EXPECT_EQ(testing::BrightestOutside(wide.loading, wide.stage), 0);
        EXPECT_EQ(testing::BrightestOutside(wide.blocking, wide.stage), 0);
        // The stage is drawn at another size than the reference, so a small average difference
        // from scaling is allowed instead of exact equality.
        EXPECT_LT(testing::StageDifference(wide.loading, wide.stage, portrait.loading), 3.0);
        EXPECT_LT(testing::StageDifference(wide.blocking, wide.stage, portrait.blocking), 3.0);
        EXPECT_EQ(wide.reconnects, 1) << "the button is where it is drawn";
    }
}

}  // namespace
}  // namespace lumen
