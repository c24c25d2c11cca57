/*
 * Drives the loading screen through a frame loop with a manual clock and checks what it shows
 * after exact numbers of frames or ticks. The view polls a provider for progress and status while
 * shown, and translates its rotating messages through the static LocalizationService, which the
 * fixture fills and empties around each test. The message changes also serve as the clock for the
 * slow-load panel.
 */
#include "startup/loading_view.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/frame_loop.h"
#include "platform/random.h"
#include "startup/localization_service.h"

namespace lumen {
namespace {

struct Provider : ILoadingProvider {
    float progress = 0.25f;
    std::string status = "Загрузка";
    float loadingProgress() override { return progress; }
    std::string loadingStatus() override { return status; }
};

class LoadingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationService::ClearSheets();
        // The view's message list holds the keys of this sheet, so the tests see the English
        // column.
        LocalizationService::AddSheet("Key\ten\nПервое\tFirst\nВторое\tSecond\nТретье\tThird\n", "menu");
        LocalizationService::SetCurrentLanguage("en");
        view.loadingFunnyText = {"Первое", "Второе", "Третье"};
        view.Attach(loop);
    }
    void TearDown() override {
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("ru");
    }
    // One frame per fixed-rate tick of the loop's manual clock.
    void Ticks(int n) { loop.StepFrames(n, FixedTicker::kTickSeconds); }

    // Declared before the view attached to it, the loop is destroyed after it.
    FrameLoop loop;
    LoadingView view;
    Provider provider;
};

TEST_F(LoadingViewTest, StartShowsTheProviderAndFollowsItEveryFrame) {
    auto picture = std::make_shared<const Sprite>();
    // The flags are percent slider, funny text and, after the picture, re-use of the current one.
    view.StartLoading(&provider, true, false, picture, false);
    EXPECT_TRUE(view.shown);
    EXPECT_TRUE(view.percentSliderShown);
    EXPECT_FALSE(view.funnyTextShown);
    EXPECT_TRUE(view.loadingImageShown);
    EXPECT_EQ(view.loadingImage, picture);
    EXPECT_FLOAT_EQ(view.percentSlider, 0.25f);  // refreshed once at the start
    EXPECT_EQ(view.statusText, "Загрузка");

    provider.progress = 0.75f;
    provider.status = "Почти";
    loop.Step(0.02);
    EXPECT_FLOAT_EQ(view.percentSlider, 0.75f);
    EXPECT_EQ(view.statusText, "Почти");

    // Re-using the picture keeps the old one whatever is passed; no picture and no re-use hides it.
    view.StartLoading(&provider, false, true, nullptr, true);
    EXPECT_FALSE(view.percentSliderShown);
    EXPECT_TRUE(view.funnyTextShown);
    EXPECT_TRUE(view.loadingImageShown);
    EXPECT_EQ(view.loadingImage, picture);
    view.StartLoading(&provider, true, false, nullptr, false);
    EXPECT_FALSE(view.loadingImageShown);
    EXPECT_EQ(view.loadingImage, nullptr);

    // The screen is still shown here, yet the next step must leave the last status in place.
    view.ForgetProvider(&provider);
    provider.status = "ignored";
    loop.Step(0.02);
    EXPECT_EQ(view.statusText, "Почти");
    view.StopLoading();
    EXPECT_FALSE(view.shown);

    // Hidden, the screen stops asking: a finished loading's provider is left alone.
    view.StartLoading(&provider, true, false, nullptr, false);
    // Starting again reads the provider at once, with no step in between.
    EXPECT_EQ(view.statusText, "ignored");
    view.StopLoading();
    provider.status = "after";
    loop.Step(0.02);
    EXPECT_EQ(view.statusText, "ignored");
}

TEST_F(LoadingViewTest, MessagesRotateEvery251TicksFromTheRandomStart) {
    // Seeding twice with the same value lets the test draw the index the view will draw. This
    // holds only while the view's first draw is the same Range(0, 3).
    Random::Seed(7);
    int32_t first = Random::Range(0, 3);
    Random::Seed(7);
    view.StartLoading(&provider, true, true, nullptr, false);
    const char* english[] = {"First", "Second", "Third"};
    EXPECT_EQ(view.funnyText, english[first]);
    // m_step is already the index of the next message: a start at 2 leaves 0 here, and "First"
    // follows "Third".
    EXPECT_EQ(view.m_step, (first + 1) % 3);

    // Tick 250 must change nothing and tick 251 must change the message. Later rounds repeat this
    // split, with m_time counting the changes.
    Ticks(250);
    EXPECT_EQ(view.funnyText, english[first]);
    for (int change = 1; change <= 4; ++change) {
        Ticks(1);
        EXPECT_EQ(view.funnyText, english[(first + change) % 3]) << change;
        EXPECT_EQ(view.m_time, change);
        if (change < 4) Ticks(250);
    }
}

TEST_F(LoadingViewTest, SlowPanelShowsOnceAfter24ChangesAndAgainOnlyForANewLoading) {
    int panels = 0;
    view.OnSlowLoadPanel.Subscribe([&] { ++panels; });
    view.StartLoading(&provider, true, false, nullptr, false);
    // This stops at tick 6023, one short of the 24th change. The count runs although the funny
    // text is switched off.
    Ticks(251 * 24 - 1);
    EXPECT_FALSE(view.slowLoadPanelShown);
    Ticks(1);
    EXPECT_TRUE(view.slowLoadPanelShown);
    EXPECT_EQ(panels, 1);
    Ticks(251 * 600);
    EXPECT_EQ(panels, 1);

    view.StopLoading();
    EXPECT_FALSE(view.slowLoadPanelShown);
    // These 7530 ticks would be enough for another panel if a hidden screen counted them.
    Ticks(251 * 30);  // hidden: no ticks count
    EXPECT_EQ(panels, 1);
    view.StartLoading(&provider, true, false, nullptr, false);
    Ticks(251 * 24);
    EXPECT_EQ(panels, 2);
}

TEST_F(LoadingViewTest, NoMessageKeysShowNoMessage) {
    view.loadingFunnyText.clear();
    view.StartLoading(&provider, true, true, nullptr, false);
    EXPECT_FALSE(view.funnyTextShown);
    EXPECT_EQ(view.funnyText, "");
    // Three change periods pass, but an empty list has no index to advance, so m_step stays 0.
    Ticks(251 * 3);
    EXPECT_EQ(view.funnyText, "");
    EXPECT_EQ(view.m_step, 0);
}

}  // namespace
}  // namespace lumen
