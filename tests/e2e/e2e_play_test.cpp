// The whole program in a real window: lumen-backend on loopback with the demo content, lumen
// under Xvfb (x11 video, silent audio) from its start-up scene through the menu to the demo
// story, S1E1 played to its end panel by a scripted input that presses the mouse through the
// window system's event queue, then back to the menu and on to S1E2 for a ticket. Afterwards
// the game server's balance, the save file on disk and four screenshots are checked.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace lumen::e2e {
namespace {

constexpr const char* kStoryTag = "NIGHTCHIME";
constexpr int kPaidOptionPrice = 15;  // choice 101 in the demo's server/prices.json
constexpr int kStartingCoins = 100;

using EndToEndTest = ProgramRunTest;

TEST_F(EndToEndTest, StartUpHandsOverToTheStoryAndS1E1IsPlayedToItsEndPanel) {
    // The player's settings file was cut short; its last good copy remembers a server link that
    // is a number. The copy is used, the link is measured again, the damaged file kept aside.
    fs::create_directories(player);
    const std::string damaged = R"({"SERVER_LINK_v2": "http://127.0.0.1:1)";
    std::ofstream(player / "settings.json") << damaged;
    std::ofstream(player / "settings.json.last-good") << R"({"SERVER_LINK_v2": 42, "e2e-marker": 7})";

    const testing::CommandResult run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "s1e1.script");
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;

    // What the script saw offered: the stat options open thanks to the courage the earlier
    // choices gave, and the paid option at its server price.
    std::vector<Json> choices;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("input: choice ", 0) == 0) choices.push_back(ParseJson(line.substr(14)).value_or(Json()));
    }
    ASSERT_EQ(choices.size(), 5u) << run.out;
    const Json& mark = Field(choices[1], "options");
    ASSERT_EQ(mark.size(), 3u);
    EXPECT_EQ(Field(mark[1], "text"), "Сначала расскажите про звон");
    EXPECT_TRUE(Field(mark[1], "enabled").get<bool>())
        << "the stat option needs courage 1, which the first choice gave";
    EXPECT_EQ(Field(mark[1], "stat"), "<sprite name=\"courage\"> 1");
    EXPECT_TRUE(Field(mark[2], "priced").get<bool>());
    EXPECT_EQ(Field(mark[2], "price"), std::to_string(kPaidOptionPrice));
    EXPECT_EQ(Field(Element(Field(choices[2], "options"), 0), "type"), "HERO");
    EXPECT_EQ(Field(Element(Field(choices[3], "options"), 1), "type"), "ITEM");
    const Json& roof = Field(choices[4], "options");
    ASSERT_EQ(roof.size(), 2u);
    EXPECT_EQ(Field(roof[0], "text"), "Забраться по пожарной лестнице");
    EXPECT_EQ(Field(roof[0], "stat"), "<sprite name=\"courage\"> 2");
    EXPECT_TRUE(Field(roof[0], "enabled").get<bool>()) << "courage 2: the door and the lantern";

    // The account start-up registered, as the game server keeps it: the paid option bought
    // once, its price taken; coins come back only as achievement rewards.
    const Json settings = ParseJson(ReadFile(data.path() / "player" / "settings.json")).value_or(Json::object());
    const int32_t uid = settings.value("uid", -1);
    ASSERT_GT(uid, 0) << settings.dump();
    EXPECT_EQ(settings.value("e2e-marker", -1), 7) << settings.dump();
    EXPECT_EQ(settings.value("SERVER_LINK_v2", ""), backend->BaseUrl()) << settings.dump();
    int keptAside = 0;
    for (const auto& entry : fs::directory_iterator(player)) {
        if (entry.path().filename().string().rfind("settings.json.damaged-", 0) == 0) {
            EXPECT_EQ(ReadFile(entry.path()), damaged);
            ++keptAside;
        }
    }
    EXPECT_EQ(keptAside, 1);
    const Json server = ServerData(uid);
    const Json profile =
        ParseJson(ReadFile(fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall/profile/profile.json"))
            .value_or(Json());
    int rewards = 0;
    for (const Json& id : server.value("achievements", Json::array())) {
        for (const Json& group : Field(profile, "UserAchievements")) {
            for (const Json& a : Field(group, "Achievements")) {
                if (Field(a, "AchievementId") == id) rewards += a.value("CostOfReward", 0);
            }
        }
    }
    EXPECT_EQ(server.value("moneyOnAccount", -1), kStartingCoins - kPaidOptionPrice + rewards) << server.dump();
    EXPECT_EQ(Field(server, "paidChoicesMade"), Json::array({101})) << server.dump();
    EXPECT_EQ(server.value("ticketsOnAccount", -1), 3 - 1) << "S1E1 is free, S1E2 costs a ticket";

    // The save file on disk: the slot's not-started S1E1, the played copy, which the end panel
    // moved on to S1E2 with what the options set, and the started copy of S1E2.
    const Json client =
        ParseJson(ReadFile(data.path() / "player" / "game_data" / "user_data.json")).value_or(Json::object());
    ASSERT_TRUE(Field(client, "savesIds").is_array()) << client.dump();
    const Json* slot = nullptr;
    for (const Json& s : Field(client, "savesIds")) {
        if (s.value("storyTAG", "") == kStoryTag) slot = &s;
    }
    ASSERT_NE(slot, nullptr) << client.dump();
    const Json& saves = Field(*slot, "savesData");
    ASSERT_EQ(saves.size(), 3u) << slot->dump();
    EXPECT_EQ(saves[0].value("episodeName", ""), "S1E1");
    EXPECT_EQ(saves[0].value("hasStartedEpisode", -1), 0);
    const Json& played = saves[1];
    EXPECT_EQ(played.value("episodeName", ""), "S1E2");
    EXPECT_EQ(played.value("hasStartedEpisode", -1), 0);
    EXPECT_EQ(played.value("hasEndedEpisode", -1), 0);
    EXPECT_EQ(played.value("currentFrame", -1), 0);
    EXPECT_EQ(VariableValue(played, "opened"), 1);   // the timed choice answered in time
    EXPECT_EQ(VariableValue(played, "courage"), 3);  // the door, the lantern, the fire escape
    EXPECT_EQ(VariableValue(played, "charm"), 3);    // the pie (2) and the dress (1)
    EXPECT_EQ(VariableValue(played, "trust"), 1);    // the pie
    EXPECT_EQ(Field(played, "reChoicesMade"), Json::array({"Надеть платье"}));
    EXPECT_EQ(Field(Element(Field(Field(Field(played, "mainSavedClothes"), "Clothes"), "itemList"), 0), "path"),
              "dress");
    EXPECT_EQ(saves[2].value("episodeName", ""), "S1E2");
    EXPECT_EQ(saves[2].value("hasStartedEpisode", 0), 1);
    EXPECT_EQ(VariableValue(saves[2], "courage"), 3);

    // The pictures at four calm moments against the stored ones.
    CompareWithReferences({"dialogue", "choice", "end-panel", "menu"});
}

TEST(EndToEndScriptTest, AFaultyInputScriptIsRefusedBeforeAWindowOpens) {
    testing::TempFolder dir;
    dir.Write("bad.script", "wait title\ntap\nwait sometimes\n");
    const testing::CommandResult run = testing::RunCommand(
        {std::string(LUMEN_BIN_DIR) + "/lumen", "--input-script", (dir.path() / "bad.script").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("bad.script:3: no such condition: sometimes"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumen::e2e
