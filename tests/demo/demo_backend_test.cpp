// The real lumen-backend serving the generated folder: pictures and texts under /assets, the
// price of a paid option, an achievement's reward and the promo code, all from the demo's files.
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "backend_process.h"
#include "demo_fixture.h"
#include "platform/http_client.h"

namespace lumen::demo_test {
namespace {

using testing::BackendProcess;

class DemoBackend : public ::testing::Test {
protected:
    DemoBackend()
        // The server keeps its secret beside the temporary database.
        : db_(),
          backend_({"--port", "0", "--db", (db_.path() / "demo.db").string(), "--content", ContentDir().string(),
                    "--client-word", BackendProcess::kClientWord},
                   {.defaultContent = false, .ownArguments = false}) {}

    void SetUp() override { ASSERT_TRUE(backend_.Running()) << backend_.ErrorOutput(); }

    httplib::Client Client() { return httplib::Client("127.0.0.1", backend_.port()); }

    /// The envelope's answer; a failure when the server reports an error.
    std::string Call(const std::string& endpoint, FormFields fields) {
        fields.emplace_back("syncmess", BackendProcess::kClientWord);
        if (uid_ >= 0) fields.emplace_back("uid", std::to_string(uid_));
        fields.emplace_back("password", std::to_string(kPassword));
        auto res = Client().Post("/api/" + endpoint + ".php", EncodeForm(fields), "application/x-www-form-urlencoded");
        if (!res) {
            ADD_FAILURE() << endpoint << ": no answer";
            return {};
        }
        auto json = ParseJson(res->body);
        EXPECT_TRUE(json && json->is_object()) << res->body;
        if (!json || !json->is_object()) return {};
        EXPECT_EQ(json->value("error", ""), "") << endpoint;
        return json->value("answer", "");
    }

    int32_t Coins() {
        auto data = ParseJson(Call("gameServerData", {}));
        return data ? data->value("moneyOnAccount", -1) : -1;
    }

    static constexpr int kPassword = 424242;
    testing::TempFolder db_;
    BackendProcess backend_;
    int64_t uid_ = -1;
};

TEST_F(DemoBackend, ServesTheStoryFilesUnderTheAssetRoot) {
    auto client = Client();
    for (const char* file :
         {"nightchime/background/room_d512.png", "nightchime/characters/main/face/base/smile_d1024.png",
          "nightchime/text/s1e1.ink", "nightchime/music/calm_loop.wav", "menu.json", "profile/profile.json"}) {
        SCOPED_TRACE(file);
        auto res = client.Get(std::string("/assets/release/lumenhall/") + file);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, ReadFileIfAny(GlobalDir() / file).value_or("?"));
    }
    // The loader treats 404 as "not there": a name the demo does not have.
    auto missing = client.Get("/assets/release/lumenhall/nightchime/background/nowhere_d512.png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // The server's own tables are not content.
    auto prices = client.Get("/assets/server/prices.json");
    ASSERT_TRUE(prices);
    EXPECT_EQ(prices->status, 404);
}

TEST_F(DemoBackend, PricesRewardsAndPromoCodeComeFromTheDemoFiles) {
    uid_ = -1;
    std::string uid = Call("register", {{"profilepublic", "{}"}, {"gameclient", "{}"}, {"profileprivate", "{}"}});
    ASSERT_FALSE(uid.empty());
    uid_ = std::stoll(uid);

    Json prices = ReadJson(ContentDir() / "server" / "prices.json")["choicePrices"];
    ASSERT_FALSE(prices.empty());
    for (const auto& [id, price] : prices.items()) {
        EXPECT_EQ(Call("priceData", {{"action", "fetch"}, {"choiceid", id}}), std::to_string(price.get<int>())) << id;
    }

    // "#A, 5001" earns the achievement; its reward is the catalogue's CostOfReward.
    int32_t reward = 0;
    Json profile = ReadJson(GlobalDir() / "profile" / "profile.json");
    for (const Json& category : profile["UserAchievements"]) {
        for (const Json& a : category["Achievements"]) {
            if (a.value("AchievementId", 0) == 5001) reward = a.value("CostOfReward", 0);
        }
    }
    ASSERT_GT(reward, 0);
    int32_t before = Coins();
    EXPECT_EQ(Call("achievementsData", {{"achivID", "5001"}, {"action", "earn"}}), "ok");
    EXPECT_EQ(Coins(), before + reward);

    EXPECT_EQ(Call("getPromocode", {{"promocode", "nightchime"}}), "100,3");
}

}  // namespace
}  // namespace lumen::demo_test
