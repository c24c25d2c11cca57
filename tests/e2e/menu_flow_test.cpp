// The menu end to end in a real window (tests/e2e/data/menu-flow.script): start-up, the
// carousel turned to the second story, its episode played, a slot bought, renamed and played
// from, an episode restarted, and the pass story opened, its pass bought from the end panel
// with coins given on the game server while the program ran, its locked episode begun, and its
// first episode begun again from the story's restart button. Afterwards the game
// server's balances, the user data file and three screenshots are checked.
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "storage/sqlite_storage.h"

namespace lumen::e2e {
namespace {
using lumen::testing::CommandResult;

using MenuFlowTest = ProgramRunTest;

std::optional<Json> Slot(const Json& client, const std::string& tag, int32_t id) {
    if (!client.is_object() || !client.contains("savesIds") || !client["savesIds"].is_array()) return std::nullopt;
    for (const Json& slot : client["savesIds"]) {
        if (slot.value("storyTAG", "") == tag && slot.value("slotID", -1) == id)
            return std::optional<Json>(std::in_place, slot);
    }
    return std::nullopt;
}

std::vector<std::string> Episodes(const Json& slot) {
    std::vector<std::string> out;
    for (const Json& save : slot.value("savesData", Json::array())) {
        out.push_back(save.value("episodeName", "") + (save.value("hasStartedEpisode", 0) ? "*" : ""));
    }
    return out;
}

TEST_F(MenuFlowTest, AStoryTurnedToASlotBoughtAnEpisodeRestartedAndAPassBought) {
    // The coins for the pass come from the game server while the program runs, once the slot is
    // bought: the menu shows them when it opens next, without a restart.
    CommandResult run;
    std::thread program([&] { run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "menu-flow.script"); });
    bool granted = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(200);
         std::chrono::steady_clock::now() < until && !granted;) {
        const int32_t uid = Uid();
        if (uid > 0 && Slot(ClientData(), "FOXTRAIL", 1)) {
            // As the operator's grant does: the server's database, opened beside the server.
            auto storage = backend::SqliteStorage::Open((backendDir.path() / "backend.db").string());
            storage->Transact(backend::TransactionMode::Write, [&](backend::StorageSession& s) {
                granted = s.ApplyBalanceChange(uid, {500, 0, "grant", "operator"});
                return granted;
            });
            EXPECT_TRUE(granted);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    program.join();
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;
    ASSERT_TRUE(granted);

    // The server's account: 100 coins less for the slot, the 500 given spent on the pass; one
    // ticket for the restart; the slot and the pass recorded.
    const int32_t uid = Uid();
    const Json server = ServerData(uid);
    EXPECT_EQ(server.value("moneyOnAccount", -1), 100 - 100 + 500 - 500) << server.dump();
    EXPECT_EQ(server.value("ticketsOnAccount", -1), 3 - 1) << server.dump();
    EXPECT_EQ(Field(server, "passKeywords"), Json::array({"LIGHTHOUSE_PASS"}));
    EXPECT_EQ(Field(server, "storySlotsInfo"), Json::parse(R"([{"storyTAG":"FOXTRAIL","slotsCount":1}])"));

    // The user data file: the first slot finished S1E1 and stands at S1E2; the bought one, named
    // as typed and selected, was played and restarted (its history cut back to the first
    // snapshot and entered again); the pass story's locked episode was entered, then its first
    // episode begun again from inside the story (free with the pass).
    const Json client = ClientData();
    const std::optional<Json> first = Slot(client, "FOXTRAIL", 0);
    const std::optional<Json> second = Slot(client, "FOXTRAIL", 1);
    const std::optional<Json> pass = Slot(client, "LIGHTHOUSE", 0);
    ASSERT_TRUE(first && second && pass) << client.dump();
    EXPECT_EQ(Episodes(*first), (std::vector<std::string>{"S1E1", "S1E2"}));
    EXPECT_EQ(second->value("slotName", ""), "Вторая попытка");
    EXPECT_EQ(Episodes(*second), (std::vector<std::string>{"S1E1", "S1E1*"}));
    EXPECT_EQ(Episodes(*pass), (std::vector<std::string>{"S1E1", "S1E1*"}));
    for (const Json& meta : client.value("storyMetaInfos", Json::array())) {
        if (meta.value("storyTAG", "") == "FOXTRAIL") {
            EXPECT_EQ(meta.value("selectedSlot", -1), 1);
        }
    }

    CompareWithReferences({"stories", "story-panel", "slots"});
}

}  // namespace
}  // namespace lumen::e2e
