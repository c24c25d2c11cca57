// The protocol core in-process, where the clock matters (the daily reward across days, the
// expiry of sign-in tokens), and the storage's transactions under concurrent writers.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "backend/content_catalog.h"
#include "backend/game_service.h"
#include "backend_process.h"
#include "platform/crypto.h"
#include "storage/sqlite_storage.h"

namespace lumen::backend {
namespace {

using namespace std::chrono_literals;
using lumen::testing::TempFolder;

class GameServiceTest : public ::testing::Test {
protected:
    GameServiceTest() {
        dir.Write(
            "content/release/lumenhall/promo/daily_reward.json",
            R"({"tiers": [{"firstDay": 0, "lastDay": 1, "reward": 10}, {"firstDay": 2, "lastDay": 9, "reward": 30}]})");
        storage = SqliteStorage::Open((dir.path() / "db.sqlite").string());
        catalog = std::make_unique<ContentCatalog>(dir.path() / "content", "release/lumenhall");
        ServiceSettings settings;
        settings.clientWord = "Word";
        settings.serverSecret = "secret";
        settings.signInTokenLifetime = 60s;
        service = std::make_unique<GameService>(*storage, *catalog, settings, [this] { return now; });
    }

    ResponseData Call(const std::string& endpoint, FormFields fields) {
        fields.emplace_back("syncmess", "Word");
        fields.emplace_back("uid", std::to_string(uid));
        fields.emplace_back("password", "42");
        return service->Handle(endpoint, fields);
    }

    void Register() {
        uid = -1;
        ResponseData r = Call("register", {});
        ASSERT_EQ(r.error, "");
        uid = std::stoll(r.answer);
    }

    TempFolder dir;
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<ContentCatalog> catalog;
    std::unique_ptr<GameService> service;
    // 2024-05-17 23:59:00 UTC
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1715990340);
    int64_t uid = -1;
};

TEST_F(GameServiceTest, TheDailyRewardAdvancesOncePerUtcDay) {
    Register();
    struct Step {
        std::chrono::seconds advance;
        const char* fetchBefore;
        bool claims;
        int32_t coins;  // after the step
    };
    const Step steps[] = {
        {0s, "0,1", true, 110},          // day 0 pays 10
        {30s, "1,0", false, 110},        // 23:59:30, same day
        {60s, "1,1", true, 120},         // 00:00:30 the next day: day 1 pays 10
        {3600s, "2,0", false, 120},      // later that day
        {86400s * 3, "2,1", true, 150},  // days later: no reset, day 2 pays 30
    };
    for (const Step& step : steps) {
        now += step.advance;
        EXPECT_EQ(Call("dailyReward", {{"action", "fetch"}}).answer, step.fetchBefore);
        ResponseData claim = Call("dailyReward", {{"action", "claim"}});
        EXPECT_EQ(claim.error.empty(), step.claims) << step.fetchBefore;
        auto data = ParseJson(Call("gameServerData", {}).answer).value_or(Json());
        EXPECT_EQ(data["moneyOnAccount"], step.coins) << step.fetchBefore;
    }
}

TEST_F(GameServiceTest, SignInTokensExpire) {
    Register();
    std::string token = service->IssueSignInToken("gplay", "g-7");
    now += 61s;
    EXPECT_EQ(Call("addGplayLogin", {{"gp_id", token}}).error, "sign-in not valid");
    std::string fresh = service->IssueSignInToken("gplay", "g-7");
    now += 59s;
    EXPECT_EQ(Call("addGplayLogin", {{"gp_id", fresh}}).answer, std::to_string(uid) + ",42");
}

TEST_F(GameServiceTest, AFailedOperationLeavesNoTrace) {
    Register();
    // A spend of a pass the player cannot afford: nothing of it is kept, not even the op id,
    // so the same operation can succeed once the coins are there.
    std::string canonical = "ticket=0&gold=-500&etude_definition=PASS&op_id=op-1";
    FormFields spend = {{"ticket", "0"},
                        {"gold", "-500"},
                        {"etude_definition", "PASS"},
                        {"op_id", "op-1"},
                        {"signature", Crypto::HmacSha256Base64("Word", canonical)}};
    EXPECT_EQ(Call("earnData", spend).error, "not enough coins");
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        EXPECT_TRUE(s.ApplyBalanceChange(uid, {400, 0, "grant", ""}));
        return true;
    });
    EXPECT_EQ(Call("earnData", spend).answer, "ok");
    auto data = ParseJson(Call("gameServerData", {}).answer).value_or(Json());
    EXPECT_EQ(data["moneyOnAccount"], 0);
    EXPECT_EQ(data["passKeywords"], Json::array({"PASS"}));
}

TEST(SqliteStorage, WritersWaitForEachOtherAndLoseNothing) {
    TempFolder dir;
    auto storage = SqliteStorage::Open((dir.path() / "db.sqlite").string());
    int64_t uid = 0;
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        uid = s.CreateAccount({});
        return true;
    });
    constexpr int kThreads = 8;
    constexpr int kIncrements = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
                    return s.ApplyBalanceChange(uid, {1, 0, "test", ""});
                });
            }
        });
    }
    // A second process-like opener (the operator's commands) writes at the same time.
    auto other = SqliteStorage::Open((dir.path() / "db.sqlite").string());
    for (int i = 0; i < 50; ++i) {
        other->Transact(TransactionMode::Write, [&](StorageSession& s) {
            return s.ApplyBalanceChange(uid, {0, 1, "test", ""});
        });
    }
    for (auto& thread : threads) thread.join();
    std::optional<AccountServerData> data;
    storage->Transact(TransactionMode::Read, [&](StorageSession& s) {
        data = s.LoadServerData(uid);
        return true;
    });
    ASSERT_TRUE(data);
    EXPECT_EQ(data->moneyOnAccount, kThreads * kIncrements);
    EXPECT_EQ(data->ticketsOnAccount, 50);
}

TEST(SqliteStorage, RolledBackWorkIsGoneAndBalancesStayInRange) {
    TempFolder dir;
    auto storage = SqliteStorage::Open((dir.path() / "db.sqlite").string());
    int64_t uid = 0;
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        uid = s.CreateAccount({});
        return s.ApplyBalanceChange(uid, {5, 1, "test", ""});
    });
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        s.AddItem(uid, ItemList::PassKeywords, "P");
        s.ApplyBalanceChange(uid, {-5, 0, "test", ""});
        return false;
    });
    EXPECT_THROW(storage->Transact(TransactionMode::Write,
                                   [&](StorageSession& s) -> bool {
                                       s.AddItem(uid, ItemList::OwnedCosmetics, "C");
                                       throw std::runtime_error("midway");
                                   }),
                 std::runtime_error);
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        EXPECT_FALSE(s.ApplyBalanceChange(uid, {-6, 0, "test", ""}));
        EXPECT_FALSE(s.ApplyBalanceChange(uid, {0, -2, "test", ""}));
        EXPECT_FALSE(s.ApplyBalanceChange(uid, {int64_t(INT32_MAX), 0, "test", ""}));
        EXPECT_FALSE(s.ApplyBalanceChange(uid + 1, {1, 0, "test", ""}));
        return true;
    });
    std::optional<AccountServerData> data;
    storage->Transact(TransactionMode::Read, [&](StorageSession& s) {
        data = s.LoadServerData(uid);
        return true;
    });
    ASSERT_TRUE(data);
    EXPECT_EQ(data->moneyOnAccount, 5);
    EXPECT_EQ(data->ticketsOnAccount, 1);
    EXPECT_TRUE(data->passKeywords.empty());
    EXPECT_TRUE(data->ownedCosmetics.empty());
}

}  // namespace
}  // namespace lumen::backend
