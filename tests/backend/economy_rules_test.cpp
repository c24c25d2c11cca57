// What an earn may claim, against the real lumen-backend on both storages: forged earns signed
// with the right client word, the server's clock moved by the test. Tickets coming back, the
// rewarded ads (also a burst of concurrent requests), the newcomer days, the daily claim, and
// every refusal changing nothing and kept for `show`.
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "backend_process.h"
#include "platform/crypto.h"
#include "platform/http_client.h"
#include "platform/json_record.h"
#include "postgres_server.h"
#include "storage/storage.h"

namespace lumen::testing {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

struct Envelope {
    std::string answer;
    std::string error;
};

constexpr const char* kNewcomer = R"({"days": [
  {"day": 1, "type": "END_STORY", "description": "d1", "maxTaskProgress": 1, "ticketReward": 1, "goldReward": 5},
  {"day": 2, "type": "FREE_CHOICE", "description": "d2", "maxTaskProgress": 3, "ticketReward": 0, "goldReward": 10},
  {"day": 3, "type": "PAID_CHOICE", "description": "d3", "maxTaskProgress": 1, "ticketReward": 0, "goldReward": 15},
  {"day": 4, "type": "END_STORY", "description": "d4", "maxTaskProgress": 2, "ticketReward": 1, "goldReward": 20},
  {"day": 5, "type": "FREE_CHOICE", "description": "d5", "maxTaskProgress": 5, "ticketReward": 0, "goldReward": 25},
  {"day": 6, "type": "DANCE", "description": "d6", "maxTaskProgress": 1, "ticketReward": 0, "goldReward": 30},
  {"day": 7, "type": "END_STORY", "description": "d7", "maxTaskProgress": 3, "ticketReward": 2, "goldReward": 50}
]})";

class EconomyRulesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        start = std::chrono::system_clock::from_time_t(1718445600);  // 2024-06-15 10:00 UTC
        BackendOptions options;
        std::vector<std::string> args;
        if (GetParam() == "PostgreSQL") {
            auto& server = SharedPostgresServer();
            ASSERT_TRUE(server.Running()) << "the PostgreSQL test server did not start: " << server.Error();
            options.db = server.CreateDatabase();
            config.Write("secret.json", R"({"serverSecret": "economy-secret"})");
            args = {"--config", (config.path() / "secret.json").string()};
        }
        backend = std::make_unique<BackendProcess>(args, options);
        db = options.db.empty() ? backend->DbPath().string() : options.db;
        ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
        std::ofstream(backend->ContentDir() / "release/lumenhall/promo/newcomer.json") << kNewcomer;
        SetNow(start);
        Envelope registered = Call("register", {});
        ASSERT_EQ(registered.error, "");
        uid = std::stoi(registered.answer);
    }

    void TearDown() override {
        backend.reset();
        if (backend::IsPostgresUrl(db)) SharedPostgresServer().DropDatabase(db);
    }

    void SetNow(Time t) {
        now = t;
        backend->SetClock(t);
    }

    Envelope Call(const std::string& endpoint, FormFields fields) {
        fields.emplace_back("syncmess", BackendProcess::kClientWord);
        fields.emplace_back("uid", std::to_string(uid));
        fields.emplace_back("password", "4242");
        httplib::Client client("127.0.0.1", backend->port());
        auto res = client.Post("/api/" + endpoint + ".php", EncodeForm(fields), "application/x-www-form-urlencoded");
        Envelope e;
        if (!res) return {"", "no answer"};
        auto json = ParseJson(res->body).value_or(Json::object());
        e.answer = json.value("answer", "");
        e.error = json.value("error", "");
        return e;
    }

    /// An earn as the client signs it; the error, or "" when it was applied.
    std::string Earn(int ticket, int gold, const std::string& extra = {}) {
        const std::string opId = "op-" + std::to_string(++ops);
        std::string canonical = "ticket=" + std::to_string(ticket) + "&gold=" + std::to_string(gold);
        FormFields fields = {{"ticket", std::to_string(ticket)}, {"gold", std::to_string(gold)}};
        if (!extra.empty()) {
            canonical += "&profileElement=" + extra;
            fields.emplace_back("profileElement", extra);
        }
        canonical += "&op_id=" + opId;
        fields.emplace_back("op_id", opId);
        fields.emplace_back("signature", Crypto::HmacSha256Base64(BackendProcess::kClientWord, canonical));
        return Call("earnData", fields).error;
    }

    Json Show() {
        auto shown = RunCommand({BackendProgram(), "show", "--db", db, "--uid", std::to_string(uid)});
        return ParseJson(shown.out).value_or(Json::object());
    }
    int Coins() { return Show().value("moneyOnAccount", -1); }
    int Tickets() { return Show().value("ticketsOnAccount", -1); }

    void GrantTickets(int tickets) {
        auto r = RunCommand({BackendProgram(), "grant", "--db", db, "--uid", std::to_string(uid), "--tickets",
                             std::to_string(tickets), "--clock-file", backend->ClockFile().string()});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    }

    TempFolder config;
    std::unique_ptr<BackendProcess> backend;
    std::string db;
    Time start;
    Time now;
    int uid = -1;
    int ops = 0;
};

TEST_P(EconomyRulesTest, TicketsComeBackOnlyAsTheTimeSinceTheyRanShortAllows) {
    struct Case {
        int tickets;                 // on the account when they ran short at `start`
        std::chrono::minutes after;  // since then
        int asked;
        bool paid;
    };
    const Case cases[] = {
        {0, 119min, 1, false},                     // not two hours yet
        {0, 120min, 2, false},                     // one is due, not two
        {0, 120min, 1, true},  {0, 7h, 3, true},   // the program was closed meanwhile: three at once
        {1, 5h, 2, true},                          // two, which exactly fill up
        {2, 7h, 2, false},                         // never above three
        {2, 7h, 1, true},      {3, 7h, 1, false},  // not short at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tickets) + " tickets, " + std::to_string(c.after.count()) + " min, " +
                     std::to_string(c.asked) + " asked");
        SetNow(start);
        GrantTickets(c.tickets - Tickets());
        SetNow(start + c.after);
        const std::string error = Earn(c.asked, 0);
        EXPECT_EQ(error.empty(), c.paid) << error;
        EXPECT_EQ(Tickets(), c.paid ? c.tickets + c.asked : c.tickets);
        GrantTickets(3 - Tickets());  // full again: the next case runs short afresh
    }
    // The award begins a new period: the next ticket is two hours after it, not after the first.
    SetNow(start);
    GrantTickets(-3);
    SetNow(start + 3h);
    EXPECT_EQ(Earn(1, 0), "");
    SetNow(start + 4h + 30min);
    EXPECT_NE(Earn(1, 0), "");
    SetNow(start + 5h);
    EXPECT_EQ(Earn(1, 0), "");
    EXPECT_EQ(Tickets(), 2);
    // A spend runs them short too.
    GrantTickets(1);
    SetNow(start + 10h);
    EXPECT_EQ(Call("priceData", {{"action", "makeTicket"}}).answer, "g");
    SetNow(start + 11h);
    EXPECT_NE(Earn(1, 0), "");
    SetNow(start + 12h);
    EXPECT_EQ(Earn(1, 0), "");
}

TEST_P(EconomyRulesTest, ThreeAdsPayTwoCoinsEachAndComeBackOneEveryTwoHours) {
    const int coins = Coins();
    // A burst of 50 at once: three are paid.
    std::atomic<int> paid{0};
    std::vector<std::thread> burst;
    for (int i = 0; i < 50; ++i) {
        burst.emplace_back([&, i] {
            const std::string opId = "burst-" + std::to_string(i);
            const std::string canonical = "ticket=0&gold=2&op_id=" + opId;
            FormFields fields = {{"ticket", "0"},
                                 {"gold", "2"},
                                 {"op_id", opId},
                                 {"signature", Crypto::HmacSha256Base64(BackendProcess::kClientWord, canonical)}};
            if (Call("earnData", fields).error.empty()) ++paid;
        });
    }
    for (auto& t : burst) t.join();
    EXPECT_EQ(paid, 3);
    EXPECT_EQ(Coins(), coins + 6);
    Json shown = Show();
    EXPECT_EQ(shown["economy"]["adsAvailable"], 0);
    EXPECT_EQ(shown["refusals"].size(), 47u);
    EXPECT_EQ(shown["refusals"].back()["kind"], "adReward");

    // The clock started with the first ad of the full stock, at `start`.
    SetNow(start + 119min);
    EXPECT_NE(Earn(0, 2), "");
    SetNow(start + 120min);
    EXPECT_EQ(Earn(0, 2), "");
    EXPECT_NE(Earn(0, 2), "");
    // Closed for a long time: all three are back, and no more.
    SetNow(start + 24h);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Earn(0, 2), "") << i;
    EXPECT_NE(Earn(0, 2), "");
    EXPECT_EQ(Coins(), coins + 14);
    // Another amount is no ad.
    SetNow(start + 48h);
    EXPECT_EQ(Earn(0, 3), "no reward pays these amounts");
}

TEST_P(EconomyRulesTest, ANewcomerDayPaysOnceFromItsDayUntilTheSeventhDayEnds) {
    const int coins = Coins();
    EXPECT_EQ(Earn(0, 10), "newcomer day 2 is not reached yet");
    SetNow(start + 25h);  // day 2
    EXPECT_EQ(Earn(1, 5), "") << "day 1, collected on day 2";
    EXPECT_EQ(Earn(1, 5), "newcomer day 1 was collected already");
    EXPECT_EQ(Earn(0, 10), "");
    SetNow(start + 50h);  // day 3: its task is a paid choice
    EXPECT_EQ(Earn(0, 15), "no paid choice on record for newcomer day 3");
    EXPECT_EQ(Call("priceData", {{"action", "makeChoice"}, {"choiceid", "7"}}).answer, "g");
    EXPECT_EQ(Earn(0, 15), "");
    SetNow(start + 5 * 24h + 1h);  // day 6: a task the game never counts
    EXPECT_EQ(Earn(0, 30), "newcomer day 6 has a task the game does not count (DANCE)");
    SetNow(start + 7 * 24h);  // the eighth day
    EXPECT_EQ(Earn(2, 50), "the newcomer promo has ended");
    // Spending one currency for the other, or earning beside a cosmetic, is no reward either.
    EXPECT_EQ(Earn(1, -5), "an earn may not spend one currency for the other");
    EXPECT_EQ(Earn(0, 40, "crown"), "a cosmetic is bought, not earned");
    EXPECT_EQ(Coins(), coins + 5 + 10 + 15 - 30 /* the paid choice */);
    Json refusals = Show()["refusals"];
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.front()["kind"], "newcomerPromo");
    EXPECT_EQ(refusals.back()["reason"], "a cosmetic is bought, not earned");
    EXPECT_EQ(refusals.back()["coins"], 40);
}

TEST_P(EconomyRulesTest, TheDailyRewardIsClaimedOncePerServerDay) {
    const int coins = Coins();
    SetNow(start + 13h + 59min);  // 23:59 UTC
    EXPECT_EQ(Call("dailyReward", {{"action", "claim"}}).error, "");
    EXPECT_EQ(Call("dailyReward", {{"action", "claim"}}).error, "daily reward already claimed today");
    EXPECT_EQ(Call("dailyReward", {{"action", "fetch"}}).answer, "1,0");
    const int afterOne = Coins();
    EXPECT_GT(afterOne, coins);
    // A positive earn of the same amount is no way around it.
    EXPECT_NE(Earn(0, afterOne - coins), "");
    EXPECT_EQ(Coins(), afterOne);
    SetNow(start + 14h);  // the next UTC day
    EXPECT_EQ(Call("dailyReward", {{"action", "fetch"}}).answer, "1,1");
    EXPECT_EQ(Call("dailyReward", {{"action", "claim"}}).error, "");
    Json shown = Show();
    EXPECT_EQ(shown["dailyRewardDay"], 2);
    bool dailyRefusal = false;
    for (const Json& r : shown["refusals"])
        dailyRefusal |= r["kind"] == "dailyReward" && r["reference"] == "2024-06-15";
    EXPECT_TRUE(dailyRefusal) << shown.dump();
}

INSTANTIATE_TEST_SUITE_P(Backends, EconomyRulesTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const ::testing::TestParamInfo<std::string>& backend) { return backend.param; });

}  // namespace
}  // namespace lumen::testing
