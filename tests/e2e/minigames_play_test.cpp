// The mini-games in a real window: a returning player whose slot is at S1E3 (the user data
// file of a player who played S1E1 and S1E2, the account made anew on the game server) plays
// the episode under Xvfb. The tic-tac-toe is won by taps on its cells, the falling-blocks game
// is paused and continued with keys and left from its pause panel, and the story goes on to its
// end panel. Afterwards the game server holds the earned achievement and its reward once, and
// the save, moved on to S1E4, holds the stats the episode changed after the games.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace lumen::e2e {
namespace {
using testing::CommandResult;

constexpr int kStartingCoins = 100;
constexpr int32_t kTicTacAchievement = 34;
constexpr int32_t kFallingBlocksAchievement = 20;

TEST_F(ProgramRunTest, AReturningPlayerWinsTheTicTacToeOfS1E3AndLeavesTheFallingBlocks) {
    fs::create_directories(player / "game_data");
    fs::copy_file(fs::path(LUMEN_TEST_DATA_DIR) / "returning-player.json", player / "game_data" / "user_data.json");
    const CommandResult run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "s1e3.script");
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;
    EXPECT_NE(run.err.find("Player Null wins!"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Failed to show"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("drawn plain"), std::string::npos) << "every picture of the games is served";

    // The game server: the win's achievement and its reward once; nothing proposed by the
    // falling blocks, which were left without a win; S1E3 cost a ticket.
    const int32_t uid = Uid();
    ASSERT_GT(uid, 0);
    const Json server = ServerData(uid);
    EXPECT_EQ(Field(server, "achievements"), Json::array({kTicTacAchievement})) << server.dump();
    const Json proposed = server.value("proposedAchievements", Json::array());
    EXPECT_EQ(std::count(proposed.begin(), proposed.end(), Json(kFallingBlocksAchievement)), 0) << server.dump();
    EXPECT_GT(AchievementReward(kTicTacAchievement), 0);
    EXPECT_EQ(server.value("moneyOnAccount", -1), kStartingCoins + AchievementReward(kTicTacAchievement))
        << server.dump();
    EXPECT_EQ(server.value("ticketsOnAccount", -1), 3 - 1);

    // The save: the copy of S1E3 that was played, moved on to S1E4 by the end panel with what
    // the lines after each game changed.
    const Json client = ParseJson(ReadFile(player / "game_data" / "user_data.json")).value_or(Json::object());
    ASSERT_TRUE(Field(client, "savesIds").is_array()) << client.dump();
    const Json* slot = nullptr;
    for (const Json& s : Field(client, "savesIds")) {
        if (s.value("storyTAG", "") == "NIGHTCHIME") slot = &s;
    }
    ASSERT_NE(slot, nullptr) << client.dump();
    const Json& played = Last(Field(*slot, "savesData"));
    EXPECT_EQ(played.value("episodeName", ""), "S1E4");
    EXPECT_EQ(played.value("hasStartedEpisode", -1), 0);
    EXPECT_EQ(VariableValue(played, "trust"), 3);    // 2, and 1 after the tic-tac-toe
    EXPECT_EQ(VariableValue(played, "courage"), 5);  // 3, the stone and the wires
    EXPECT_EQ(VariableValue(played, "won"), 1);

    // The board before the winning nought, and the end panel with the stats.
    CompareWithReferences({"tictactoe", "end-panel-s1e3"});
}

}  // namespace
}  // namespace lumen::e2e
