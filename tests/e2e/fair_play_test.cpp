// The seven other mini-games in a real window: a returning player whose slot is at S1E4 (the
// user data file of a player who played the first three episodes) plays the fair under Xvfb
// with real mouse input: the cans shot, the popcorn, the talisman and the tea by drags, the bag
// shaken open, the fossils rubbed free and tapped. Afterwards the game server holds what the
// games earned and proposed, once each, and the save holds the variables they changed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace lumen::e2e {
namespace {
using testing::CommandResult;

constexpr int kStartingCoins = 100;

int Count(const Json& list, int32_t id) { return int(std::count(list.begin(), list.end(), Json(id))); }

TEST_F(ProgramRunTest, AReturningPlayerPlaysEveryGameOfTheFairInS1E4) {
    // The returning player of S1E3, a slot further on.
    Json client = ParseJson(ReadFile(fs::path(LUMEN_TEST_DATA_DIR) / "returning-player.json")).value_or(Json());
    ASSERT_TRUE(client.contains("savesIds"));
    client["savesIds"][0]["savesData"].back()["episodeName"] = "S1E4";
    fs::create_directories(player / "game_data");
    std::ofstream(player / "game_data" / "user_data.json") << client.dump();

    const CommandResult run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "s1e4.script");
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;
    EXPECT_EQ(run.err.find("drawn plain"), std::string::npos) << "every picture of the games is served";
    EXPECT_EQ(run.err.find(", silent"), std::string::npos) << "and every sound";
    EXPECT_EQ(run.err.find("Failed to show"), std::string::npos) << run.err;
    // The seed fixes the fossils: 76, 11 and 14 are an ammonite and two quartz.
    EXPECT_NE(run.err.find("fossil chance 11"), std::string::npos) << run.err;

    const int32_t uid = Uid();
    ASSERT_GT(uid, 0);
    const Json server = ServerData(uid);
    const Json held = server.value("achievements", Json::array());
    const Json proposed = server.value("proposedAchievements", Json::array());
    EXPECT_EQ(Count(held, 42), 1) << "the talisman: " << server.dump();
    EXPECT_EQ(Count(held, 33), 1) << "two quartz: " << server.dump();
    EXPECT_EQ(Count(held, 31) + Count(held, 32), 0) << server.dump();
    EXPECT_EQ(Count(proposed, 17), 1) << "the popcorn: " << server.dump();
    EXPECT_EQ(Count(proposed, 16), 1) << "the tea: " << server.dump();
    // The cans hang on the moment of each shot; whatever they earned is paid like the rest.
    int rewards = 0;
    for (const Json& id : held) rewards += AchievementReward(id.get<int32_t>());
    EXPECT_EQ(server.value("moneyOnAccount", -1), kStartingCoins + rewards) << server.dump();

    const Json saved = ParseJson(ReadFile(player / "game_data" / "user_data.json")).value_or(Json::object());
    ASSERT_TRUE(Field(saved, "savesIds").is_array()) << saved.dump();
    const Json& played = Last(Field(Element(Field(saved, "savesIds"), 0), "savesData"));
    EXPECT_EQ(played.value("episodeName", ""), "S1E4");
    EXPECT_EQ(VariableValue(played, "sun"), 1);        // the sun feather
    EXPECT_EQ(VariableValue(played, "moon"), 1);       // the moon stone
    EXPECT_EQ(VariableValue(played, "uvazhenie"), 2);  // the good tea and the dig
    EXPECT_EQ(VariableValue(played, "dominance"), 0);  // the target was not played
    EXPECT_EQ(VariableValue(played, "trust"), 3);      // the popcorn line

    // The talisman with two items on the cloth.
    CompareWithReferences({"talisman"});
}

}  // namespace
}  // namespace lumen::e2e
