// The stories tab's carousel on the manual clock: wrapping, snapping after a drag, turning by
// itself, the focus scale and veil, the page dots and the picture behind it; with one, two and
// five cards.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "menu_harness.h"
#include "menus/menu_afisha_item.h"

namespace lumen::menu_test {
namespace {

constexpr Vec2 kCarousel{540.0f, 1260.0f};  // the carousel's centre on the 1080 x 1920 canvas

MenuData Stories(int count) {
    MenuData menu;
    for (int i = 0; i < count; ++i) {
        StoryData story;
        story.storyTAG = "TALE" + std::to_string(i);
        story.storyPathName = "Tale" + std::to_string(i);
        story.storyShowName = "Сказка " + std::to_string(i);
        story.StoryEpisodes = {{"Начало", "Серия 1", "", "S1E1", 0, 1}};
        menu.StoryData.push_back(story);
    }
    return menu;
}

HarnessOptions Offline() {
    HarnessOptions options;
    options.server = false;
    options.owner = false;
    return options;
}

class CarouselTest : public ::testing::Test {
protected:
    void Make(int cards, float spacing = 700.0f) {
        h = std::make_unique<MenuHarness>(Stories(cards), Offline());
        h->env->carouselSpacing = spacing;
        h->Open();
        scroll = h->menu().carousel;
    }
    /// A drag by dx that comes to rest before the release (no glide afterwards).
    void Drag(float dx, int frames = 30) {
        h->app.PressAt(kCarousel);
        h->Step();
        for (int i = 1; i <= frames; ++i) {
            h->app.MoveTo({kCarousel.x + dx * float(i) / float(frames), kCarousel.y});
            h->Step();
        }
        for (int i = 0; i < 60; ++i) h->Step();  // held still: the strip's speed falls to nothing
        h->app.ReleaseAt({kCarousel.x + dx, kCarousel.y});
        h->Step();
    }
    float X() const { return scroll->ContentX(); }
    float CardX(int i) const { return scroll->items[size_t(i)]->AnchoredPosition().x; }

    std::unique_ptr<MenuHarness> h;
    InfiniteScroll* scroll = nullptr;
};

TEST_F(CarouselTest, WithTwoCardsOrFewerNothingWrapsSnapsOrTurns) {
    for (int cards : {1, 2}) {
        SCOPED_TRACE(cards);
        Make(cards);
        const Vec2 firstScale = scroll->items[0]->Scale();
        Drag(-250.0f);
        const float rest = X();
        EXPECT_NEAR(rest, -250.0f, 1.0f);
        h->StepSeconds(8.0, 0.1);
        EXPECT_EQ(X(), rest) << "no snap and no turn";
        EXPECT_EQ(CardX(0), 0.0f);
        EXPECT_EQ(scroll->items[0]->Scale().x, firstScale.x) << "the focus is drawn once, at the start";
        EXPECT_EQ(scroll->FocusedIndex(), 0);
        h.reset();
    }
}

TEST_F(CarouselTest, AfterADragItWaitsASecondGlidesToTheNearerCardAndTurnsFiveSecondsAfterTheRelease) {
    Make(5);
    EXPECT_EQ(scroll->FocusedIndex(), 0);
    Drag(-1000.0f);  // between cards 1 (at 700) and 2 (at 1400), nearer 1
    const double releasedAt = h->app.GetEngine().Clock().unscaledTime();
    const float released = X();
    ASSERT_NEAR(released, -1000.0f, 1.0f);
    h->StepSeconds(0.9, 0.1);
    EXPECT_EQ(X(), released) << "still idle";
    ASSERT_TRUE(h->StepUntil([&] { return scroll->snappedToTarget; }, 2.0, 0.1));
    EXPECT_EQ(X(), -700.0f) << "exactly on card 1";
    EXPECT_EQ(scroll->FocusedIndex(), 1);
    EXPECT_EQ(h->menu().markers->_lastIndex, 1);

    // The turn comes once the idle timer, counted from the release, reaches five seconds.
    ASSERT_TRUE(h->StepUntil([&] { return scroll->autoSnap; }, 5.0, 1.0 / 60.0));
    EXPECT_NEAR(h->app.GetEngine().Clock().unscaledTime() - releasedAt, 5.0, 0.05);
    EXPECT_EQ(scroll->snapTargetIndex, 2);
    ASSERT_TRUE(h->StepUntil([&] { return !scroll->autoSnap; }, 2.0, 1.0 / 60.0));
    EXPECT_EQ(X(), -1400.0f) << "one card on, to the right";
    h->Step();
    EXPECT_EQ(h->menu().markers->_lastIndex, 2);
}

// With frames made only as the engine asks for them (a still strip asks for none) the snap
// and the turn come at the same times as with a frame every sixtieth of a second.
TEST_F(CarouselTest, AStillStripAsksForNoFramesYetSnapsAndTurnsOnTime) {
    struct Times {
        double snapped = -1.0, turned = -1.0;
        int frames = 0;
        int stillFrames = 0;  // frames after which none was wanted at once
    };
    auto play = [this](bool onDemand) {
        Make(5);
        Drag(-1000.0f);
        Engine& engine = h->app.GetEngine();
        const double released = engine.Clock().unscaledTime();
        Times times;
        while (times.turned < 0 && engine.Clock().unscaledTime() - released < 8.0) {
            const FrameDemand demand = engine.NextFrameDemand();
            const double now = engine.Clock().unscaledTime();
            h->Step(!onDemand || demand.now ? 1.0 / 60.0 : std::max(1.0 / 60.0, demand.wakeAt - now));
            ++times.frames;
            if (!engine.NextFrameDemand().now) ++times.stillFrames;
            const double t = engine.Clock().unscaledTime() - released;
            if (times.snapped < 0 && scroll->snappedToTarget) times.snapped = t;
            if (times.snapped >= 0 && times.turned < 0 && scroll->autoSnap) times.turned = t;
        }
        h.reset();
        return times;
    };
    const Times paced = play(false), onDemand = play(true);
    ASSERT_GT(paced.snapped, 1.0);
    ASSERT_NEAR(paced.turned, 5.0, 0.05);
    EXPECT_NEAR(onDemand.snapped, paced.snapped, 1.0 / 60.0 + 1e-6);
    EXPECT_NEAR(onDemand.turned, paced.turned, 1.0 / 60.0 + 1e-6);
    // Between the release and the snap, and between the snap and the turn, the strip is still:
    // only the idle frames of the fixed-rate work are made then.
    EXPECT_GT(onDemand.stillFrames, 0);
    EXPECT_LT(onDemand.frames, paced.frames / 3);
}

TEST_F(CarouselTest, ATieGoesToTheFirstCardAndEveryTurnMovesOneCardOnRoundTheLoop) {
    Make(5);
    Drag(-350.0f);  // exactly half way between cards 0 and 1
    ASSERT_TRUE(h->StepUntil([&] { return scroll->snappedToTarget; }, 3.0, 0.1));
    EXPECT_EQ(X(), 0.0f);
    // The fifth turn comes back to the first card, which has wrapped to the right by then.
    for (int expected : {1, 2, 3, 4, 0}) {
        const float before = X();
        ASSERT_TRUE(h->StepUntil([&] { return scroll->autoSnap; }, 6.0, 1.0 / 60.0));
        EXPECT_EQ(scroll->snapTargetIndex, expected);
        ASSERT_TRUE(h->StepUntil([&] { return !scroll->autoSnap; }, 3.0, 1.0 / 60.0));
        EXPECT_EQ(scroll->FocusedIndex(), expected);
        EXPECT_EQ(X(), before - 700.0f) << "the strip moves one spacing to the left";
    }
    EXPECT_EQ(CardX(0), 5 * 700.0f) << "one whole turn of the strip further on";
}

TEST_F(CarouselTest, ACardLeavingOnTheLeftWrapsToTheRightEnd) {
    Make(3, 800.0f);
    // The wrap bound is the recycle buffer plus half the viewport: 60 + 540.
    Drag(-700.0f);
    EXPECT_EQ(CardX(0), 3 * 800.0f) << "card 0 is 700 left of the centre, beyond 600";
    EXPECT_EQ(CardX(1), 800.0f);
    EXPECT_EQ(CardX(2), 1600.0f);
    Drag(1400.0f);  // back to the right: the card beyond the right bound comes round to the left
    EXPECT_LT(CardX(0), 2400.0f);
    EXPECT_EQ(CardX(2), 1600.0f - 3 * 800.0f);
}

TEST_F(CarouselTest, TheCentredCardIsFullSizeAndBrightAndAFarOneSmallUnderAHalfVeil) {
    Make(5);
    Drag(-175.0f);  // card 0 a quarter of a spacing off, card 1 three quarters
    auto veil = [&](int i) { return h->menu().largeCards[size_t(i)]->FadeScreen->GetColor(); };
    // f = 175 / 350 = 0.5: t = smoothstep(0.5) = 0.5.
    EXPECT_NEAR(scroll->items[0]->Scale().x, 0.925f, 1e-4);
    EXPECT_NEAR(veil(0).a, 0.25f, 1e-4);
    EXPECT_EQ(veil(0).r, 1.0f) << "a white tint over the black veil picture";
    EXPECT_NEAR(scroll->items[1]->Scale().x, 0.85f, 1e-4);
    EXPECT_NEAR(veil(1).a, 0.5f, 1e-4);
    ASSERT_TRUE(h->StepUntil([&] { return scroll->snappedToTarget; }, 3.0, 0.1));
    EXPECT_EQ(scroll->items[0]->Scale().x, 1.0f);
    EXPECT_EQ(veil(0).a, 0.0f);
}

TEST_F(CarouselTest, OneDotPerCardAndTheLitOneFollowsTheFocus) {
    Make(5);
    InfiniteScrollMarkers& dots = *h->menu().markers;
    ASSERT_EQ(dots._markers.size(), 5u);
    auto lit = [&] {
        std::vector<int> on;
        for (size_t i = 0; i < dots._markers.size(); ++i) {
            if (dots._markers[i].On->Visible()) on.push_back(int(i));
            EXPECT_NE(dots._markers[i].On->Visible(), dots._markers[i].Off->Visible());
        }
        return on;
    };
    EXPECT_EQ(lit(), std::vector<int>{0});
    Drag(-1400.0f);
    EXPECT_EQ(lit(), std::vector<int>{2});
}

TEST_F(CarouselTest, ThePictureBehindCrossFadesToTheFocusedCardsPreview) {
    Make(3);
    auto picture = [](uint8_t red) {
        auto image = std::make_shared<Image>();
        image->width = image->height = 1;
        image->pixels = {red, 0, 0, 255};
        auto sprite = std::make_shared<Sprite>();
        sprite->image = image;
        sprite->width = sprite->height = 1;
        return SpritePtr(sprite);
    };
    for (int i = 0; i < 3; ++i) h->menu().largeCards[size_t(i)]->PreviewImage = picture(uint8_t(i * 100));
    AfishaBackgroundPreview& preview = *h->menu().backgroundPreview;
    h->Step();
    // The first card's picture goes to the back image as it comes in; the front one fades out.
    ASSERT_EQ(preview._currentSprite, h->menu().largeCards[0]->PreviewImage);
    h->StepSeconds(0.5, 0.05);
    EXPECT_EQ(preview._previewImageSecond->GetSprite(), h->menu().largeCards[0]->PreviewImage);
    EXPECT_EQ(preview._previewImageSecond->Opacity(), 1.0f);
    EXPECT_EQ(preview._previewImageFirst->Opacity(), 0.0f);

    // The strip pulled past half a spacing in one move: card 1 is focused from that frame on.
    h->app.PressAt(kCarousel);
    h->Step(0.025);
    h->app.MoveTo({kCarousel.x - 400.0f, kCarousel.y});
    h->Step(0.025);
    ASSERT_EQ(scroll->FocusedIndex(), 1);
    EXPECT_EQ(preview._previewImageFirst->GetSprite(), h->menu().largeCards[1]->PreviewImage);
    h->StepSeconds(0.175, 0.025);  // half of 0.35 s: half way on the ease curve
    EXPECT_NEAR(preview._previewImageFirst->Opacity(), 0.5f, 0.08f);
    EXPECT_NEAR(preview._previewImageSecond->Opacity(), 0.5f, 0.08f);
    h->StepSeconds(0.2, 0.025);
    EXPECT_EQ(preview._previewImageFirst->Opacity(), 1.0f);
    EXPECT_EQ(preview._previewImageSecond->Opacity(), 0.0f);
}

}  // namespace
}  // namespace lumen::menu_test
