// The profile tab end to end in a real window (tests/e2e/data/profile.script): a returning
// player whose account holds an achievement the story proposed (prepared on the game server
// before the start) opens the profile, takes its reward from the achievement list, buys the
// gold border in the edit mode and sees it on the card. Afterwards the game server's balance,
// achievements, owned elements and public profile, and two screenshots, are checked.
#include <fstream>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "platform/curl/curl_http_client.h"
#include "platform/main_thread_queue.h"

namespace lumen::e2e {
namespace {

constexpr int32_t kPassword = 4242;
constexpr int32_t kStoryAchievement = 5002;  // proposed by "#AP, 5002" in Nightchime

class ProfilePlayTest : public ProgramRunTest {
protected:
    /// One game-server call as the program makes it; the answer's text ("" on an error).
    std::string Call(const std::string& endpoint, int32_t uid, std::vector<std::pair<std::string, std::string>> form) {
        MainThreadQueue queue;
        CurlHttpClient http(queue);
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = backend->BaseUrl() + "/api/" + endpoint + ".php";
        form.insert(form.begin(), {{"syncmess", testing::BackendProcess::kClientWord},
                                   {"uid", std::to_string(uid)},
                                   {"password", std::to_string(kPassword)}});
        request.form = std::move(form);
        request.timeout = std::chrono::seconds(10);
        const Json envelope = ParseJson(http.SendBlocking(request).body).value_or(Json::object());
        EXPECT_EQ(envelope.value("error", ""), "") << endpoint;
        return envelope.value("answer", "");
    }
};

TEST_F(ProfilePlayTest, AStoryAchievementsRewardIsTakenAndABoughtBorderShowsOnTheCard) {
    // The account as the program made it on an earlier start, with the proposal the story sent.
    const Json profile = {{"username", "Vera"},
                          {"registrationDate", "14_05_09_03_02_2025"},
                          {"SelectedIcon", "icon_moon"},
                          {"SelectedBorder", "border_silver"},
                          {"SelectedTicket", "ticket_night"},
                          {"UserCutscenes", Json::array()}};
    const Json server = {{"moneyOnAccount", 100}, {"ticketsOnAccount", 3}};
    const std::string uidText = Call("register", -1,
                                     {{"profilepublic", DumpJson(profile)},
                                      {"gameserver", DumpJson(server)},
                                      {"gameclient", "{}"},
                                      {"profileprivate", "{}"}});
    const int32_t uid = std::atoi(uidText.c_str());
    ASSERT_GT(uid, 0) << uidText;
    EXPECT_EQ(
        Call("proposedAchievementsData", uid, {{"achivID", std::to_string(kStoryAchievement)}, {"action", "propose"}}),
        "ok");
    fs::create_directories(player);
    std::ofstream(player / "settings.json") << R"({"uid": )" << uid << "}";
    std::ofstream(player / "credentials.json") << R"({"password": ")" << kPassword << R"("})";

    const testing::CommandResult run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "profile.script");
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;
    EXPECT_EQ(Uid(), uid) << "the returning player's own account";
    EXPECT_EQ(run.err.find("not found; the plain plate"), std::string::npos) << "every profile picture is served";

    // The reward once (+20), the border at its price (-100), nothing else spent.
    const Json account = ServerData(uid);
    EXPECT_EQ(account.value("moneyOnAccount", -1), 100 + AchievementReward(kStoryAchievement) - 100) << account.dump();
    EXPECT_EQ(Field(account, "achievements"), Json::array({kStoryAchievement})) << account.dump();
    EXPECT_EQ(Field(account, "ownedCosmetics"), Json::array({"border_gold"})) << account.dump();
    for (const Json& id : account.value("proposedAchievements", Json::array())) {
        EXPECT_NE(id, kStoryAchievement) << "taken, no longer waiting";
    }
    const Json shown = ParseJson(Call("publicProfileData", uid, {})).value_or(Json::object());
    EXPECT_EQ(shown.value("SelectedBorder", ""), "border_gold") << shown.dump();
    EXPECT_EQ(shown.value("username", ""), "Vera");

    CompareWithReferences({"profile-card", "achievement-list"});
}

}  // namespace
}  // namespace lumen::e2e
