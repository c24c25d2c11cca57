// The rewards end to end in a real window (tests/e2e/data/rewards.script): the daily reward
// claimed and one stand-in ad watched; afterwards the game server's balance, its record of the
// claim and of the ad, and the client data's ad stock.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace lumen::e2e {
namespace {

using RewardsFlowTest = ProgramRunTest;

TEST_F(RewardsFlowTest, TheDailyRewardIsClaimedAndOneAdIsWatched) {
    const testing::CommandResult run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "rewards.script");
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;

    // 100 to begin with, 10 of the first tier of the daily reward, 2 of the ad.
    const Json server = ServerData(Uid());
    EXPECT_EQ(server.value("moneyOnAccount", -1), 100 + 10 + 2) << server.dump();
    EXPECT_EQ(server.value("dailyRewardDay", -1), 1);
    EXPECT_EQ(Field(Field(server, "economy"), "adsAvailable"), 2) << server.dump();
    EXPECT_TRUE(Field(server, "refusals").empty()) << server.dump();

    const Json client = ClientData();
    EXPECT_EQ(client.value("availableAds", -1), 2);
    EXPECT_EQ(client.value("totalAdsWatched", -1), 1);
    EXPECT_FALSE(client.value("adRecoveryTime", "").empty());
}

}  // namespace
}  // namespace lumen::e2e
