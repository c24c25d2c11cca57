// The coin flight and the coins-received panel on the manual clock: how many coins fly for an
// amount, their path from the button to the counter, the pool, and a disable in mid-flight.
#include <gtest/gtest.h>

#include "gameplay/views/coin_fly_animation.h"
#include "platform/frame_loop.h"
#include "platform/ui/canvas.h"

namespace lumen {
namespace {

constexpr double kDt = 0.02;

class CoinFlyTest : public ::testing::Test {
protected:
    CoinFlyTest() : scheduler(loop) {
        layer.Stretch();
        button.Place({0.5f, 0.0f}, {0.0f, 200.0f}, {200.0f, 80.0f});
        counter.Place({0.0f, 1.0f}, {100.0f, -60.0f}, {120.0f, 60.0f});
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) loop.Step(kDt);
    }

    FrameLoop loop;
    Scheduler scheduler;
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
    Element& button = canvas->Add<Element>("button");
    Element& counter = canvas->Add<Element>("counter");
    Element& layer = canvas->Add<Element>("coins");
};

TEST(CoinFlyAnimation, CoinsForAnAmount) {
    const std::pair<int32_t, int32_t> cases[] = {{-3, 0},  {0, 0},   {1, 1},   {5, 5},   {10, 10},
                                                 {11, 10}, {15, 10}, {19, 10}, {20, 20}, {100, 20}};
    for (auto [amount, coins] : cases) EXPECT_EQ(CoinFlyAnimation::ResolveSpawnCount(amount), coins) << amount;
}

TEST_F(CoinFlyTest, CoinsGrowNearTheButtonFlyToTheCounterAndGoBackToThePool) {
    CoinFlyAnimation flight(layer, counter, scheduler, loop.clock());
    flight.ApplyAnimation(button, 0);
    EXPECT_EQ(flight.flightsStarted, 0) << "nothing flies for no coins";

    flight.ApplyAnimation(button, 3);
    ASSERT_EQ(flight.ActiveCoins().size(), 1u) << "one coin at once, the next after the spawn delay";
    auto centre = [&](const Element& e) {
        const Rect b = e.WorldBounds();
        return layer.WorldToLocal({b.x + b.width / 2, b.y + b.height / 2});
    };
    const Vec2 from = centre(button);
    const Vec2 to = centre(counter);
    ImageElement* first = flight.ActiveCoins().front();
    EXPECT_EQ(first->Scale().x, 0.0f);
    EXPECT_LE(std::abs(first->LocalPosition().x - from.x), 60.0f);
    EXPECT_LE(std::abs(first->LocalPosition().y - from.y), 60.0f);
    Step(15);  // 0.3 s: all three spawned, the first grown in and waiting to launch
    EXPECT_EQ(flight.ActiveCoins().size(), 3u);
    EXPECT_FLOAT_EQ(first->Scale().x, 1.0f);
    // The pool keeps ten ready: three in use, seven hidden.
    EXPECT_EQ(layer.Children().size(), CoinFlyAnimation::kPoolReady);

    // Mid-flight the coin is between its start and the counter, on the ease curve.
    Step(30);
    const Vec2 mid = first->LocalPosition();
    EXPECT_GT(mid.y, from.y + 60.0f);
    EXPECT_LT(mid.y, to.y);
    Step(60);
    EXPECT_TRUE(flight.ActiveCoins().empty());
    EXPECT_EQ(flight.coinsArrived, 3);
    EXPECT_FALSE(first->Visible());
    EXPECT_EQ(first->LocalPosition(), to) << "it ended exactly on the counter";
    // A second flight reuses the pool.
    flight.ApplyAnimation(button, 100);
    Step(10);
    EXPECT_GT(flight.ActiveCoins().size(), 1u);
    Step(200);
    EXPECT_EQ(flight.coinsArrived, 23);
    // Made only as needed: coins back from the counter fly again before more are made.
    EXPECT_GT(layer.Children().size(), CoinFlyAnimation::kPoolReady);
    EXPECT_LT(layer.Children().size(), 20u);
}

TEST_F(CoinFlyTest, ADisabledFlightStopsAndHidesEveryCoin) {
    CoinFlyAnimation flight(layer, counter, scheduler, loop.clock());
    flight.ApplyAnimation(button, 8);
    Step(20);
    ASSERT_FALSE(flight.ActiveCoins().empty());
    flight.Disable();
    EXPECT_TRUE(flight.ActiveCoins().empty());
    Step(100);
    EXPECT_EQ(flight.coinsArrived, 0);
    for (const auto& coin : layer.Children()) EXPECT_FALSE(coin->Visible());
}

TEST_F(CoinFlyTest, TheCoinsPanelFadesInStaysAndHides) {
    Element& panel = canvas->Add<Element>("received");
    CoinPanelAnimation show(panel, scheduler, loop.clock());
    show._durationOfFade = 0.2f;
    show._durationOfShow = 1.0f;
    EXPECT_FALSE(panel.Visible());
    show.ShowPanel();
    EXPECT_TRUE(panel.Visible());
    EXPECT_EQ(panel.GroupAlpha(), 0.0f);
    Step(15);
    EXPECT_FLOAT_EQ(panel.GroupAlpha(), 1.0f);
    show.ShowPanel();  // a second call while it shows starts nothing
    Step(50);
    EXPECT_LT(panel.GroupAlpha(), 1.0f);
    Step(20);
    EXPECT_FALSE(panel.Visible());
    EXPECT_EQ(panel.GroupAlpha(), 1.0f);
    // Disabled during a show: hidden at full opacity at once.
    show.ShowPanel();
    Step(3);
    show.Disable();
    EXPECT_FALSE(show.Showing());
    EXPECT_FALSE(panel.Visible());
    EXPECT_EQ(panel.GroupAlpha(), 1.0f);
}

}  // namespace
}  // namespace lumen
