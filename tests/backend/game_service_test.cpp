// The protocol core in-process, where the clock matters (the daily reward across days, the
// expiry of sign-in tokens), and the upgrade of an old SQLite database. The storage's own
// cases, on both back ends, are in storage_test.cpp.
#include <optional>

#include <gtest/gtest.h>
#include <sqlite3.h>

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
        dir.Write(
            "content/release/lumenhall/menu.json",
            R"({"StoryData": [{"storyTAG": "TALE", "passKeyword": ""}, {"storyTAG": "SAGA", "passKeyword": "PASS"}]})");
        // A repeated path or id: the first entry is the one that counts.
        dir.Write("content/release/lumenhall/profile/profile.json", R"({
          "Icons": [{"path": "icon_free", "CoinCost": 0}, {"path": "icon_cat", "CoinCost": 50},
                    {"path": "icon_star", "CoinCost": 0, "AchievementToUnlock": 5}, {"path": "icon_old"}],
          "Borders": [{"path": "border_gold", "CoinCost": 100}, {"path": "border_gold", "CoinCost": 1}],
          "Tickets": [{"path": "icon_cat", "CoinCost": 7}],
          "UserAchievements": [{"Category": "A", "Achievements": [
            {"AchievementId": 5, "CostOfReward": 30}, {"AchievementId": 6, "CostOfReward": 0},
            {"AchievementId": 5, "CostOfReward": 500}]}]})");
        storage = SqliteStorage::Open((dir.path() / "db.sqlite").string());
        catalog = std::make_unique<ContentCatalog>(dir.path() / "content", "release/lumenhall");
        ServiceSettings settings;
        settings.clientWord = "Word";
        settings.serverSecret = "secret";
        settings.signInTokenLifetime = 60s;
        service = std::make_unique<GameService>(*storage, *catalog, settings, [this] { return now; });
    }

    ResponseData Call(const std::string& endpoint, FormFields fields) {
        return CallAs(endpoint, std::move(fields), uid, 42, "");
    }

    ResponseData CallAs(const std::string& endpoint, FormFields fields, int64_t who, int password,
                        const std::string& address) {
        fields.emplace_back("syncmess", "Word");
        fields.emplace_back("uid", std::to_string(who));
        fields.emplace_back("password", std::to_string(password));
        return service->Handle(endpoint, fields, address);
    }

    /// The error of a fetch of the server data with this password (empty: it went through).
    std::string Login(int64_t who, int password, const std::string& address = "10.1.2.3") {
        return CallAs("gameServerData", {}, who, password, address).error;
    }

    std::optional<LoginThrottle> Throttle(const std::string& key) {
        std::optional<LoginThrottle> state;
        storage->Transact(TransactionMode::Read, [&](StorageSession& s) {
            state = s.LoadLoginThrottle(key);
            return true;
        });
        return state;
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

TEST_F(GameServiceTest, AnAchievementsRewardIsPaidOnceAtTheCataloguePrice) {
    Register();
    struct Step {
        const char* id;
        const char* action;
        const char* error;
        int32_t coins;  // after the step
        const char* held;
        const char* proposed;
    };
    const Step steps[] = {
        {"5", "propose", "", 100, "[]", "[5]"},
        {"5", "propose", "", 100, "[]", "[5]"},
        {"5", "earn", "", 130, "[5]", "[]"},     // the first entry's 30, not the repeat's 500
        {"5", "earn", "", 130, "[5]", "[]"},     // taken twice: paid once
        {"5", "propose", "", 130, "[5]", "[]"},  // a held one is not proposed again
        {"6", "earn", "", 130, "[5,6]", "[]"},   // earned outright, no reward
        {"99", "propose", "unknown achievement", 130, "[5,6]", "[]"},
        {"99", "earn", "unknown achievement", 130, "[5,6]", "[]"},
        {"5", "steal", "unknown action steal", 130, "[5,6]", "[]"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + step.id);
        const char* endpoint = std::string(step.action) == "earn" ? "achievementsData" : "proposedAchievementsData";
        EXPECT_EQ(Call(endpoint, {{"achivID", step.id}, {"action", step.action}}).error, step.error);
        auto data = ParseJson(Call("gameServerData", {}).answer).value_or(Json());
        EXPECT_EQ(data["moneyOnAccount"], step.coins);
        EXPECT_EQ(data["achievements"], Json::parse(step.held));
        EXPECT_EQ(data["proposedAchievements"], Json::parse(step.proposed));
    }
}

TEST_F(GameServiceTest, SlotsPassesAndProfileElementsAreSoldOnlyAtTheirPrices) {
    Register();
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        return s.ApplyBalanceChange(uid, {2000, 0, "grant", ""});
    });
    struct Case {
        int32_t ticket, gold;
        std::optional<std::string> slot, pass;
        const char* error;  // "" when it is sold
        std::optional<std::string> element = std::nullopt;
    };
    const Case cases[] = {
        {0, -200, "TALE", {}, "wrong price"},  // the first dedicated slot costs 100
        {0, 100, "TALE", {}, "wrong price"},   // nobody earns coins with a slot
        {-1, -100, "TALE", {}, "wrong price"},
        {0, -100, "GHOST", {}, "unknown story"},
        {0, -100, "TALE", "PASS", "one purchase at a time"},
        {0, -100, "TALE", {}, ""},
        {0, -100, "TALE", {}, "wrong price"},  // the second costs 200
        {0, -200, "TALE", {}, ""},
        {0, -300, "TALE", {}, "no more slots for this story"},
        {0, -100, "SAGA", {}, ""},  // every story has its own two
        {0, -499, {}, "PASS", "wrong price"},
        {0, -500, {}, "FREE", "unknown pass"},
        {0, -500, {}, "PASS", ""},
        {0, -500, {}, "PASS", "already owned"},
        {0, -7, "", "", ""},  // empty names buy nothing: a plain spend
        {0, -50, {}, {}, "", "icon_cat"},
        {0, -50, {}, {}, "already owned", "icon_cat"},  // bought twice quickly: charged once
        {0, -99, {}, {}, "wrong price", "border_gold"},
        {0, -1, {}, {}, "wrong price", "border_gold"},  // the later entry of a repeated path
        {0, 100, {}, {}, "a cosmetic is bought, not earned", "border_gold"},
        {0, 0, {}, {}, "wrong price", "border_gold"},
        {-1, -100, {}, {}, "wrong price", "border_gold"},
        {0, -100, "TALE", {}, "one purchase at a time", "border_gold"},
        {0, -100, {}, {}, "", "border_gold"},
        {0, -1, {}, {}, "not for sale", "icon_free"},
        {0, 0, {}, {}, "not for sale", "icon_star"},  // unlocked by an achievement only
        {0, -1, {}, {}, "not for sale", "icon_old"},  // no price in the catalogue
        {0, -10, {}, {}, "unknown profile element", "icon_ghost"},
    };
    int32_t coins = 2100;
    int op = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gold) + " " + c.slot.value_or("-") + " " + c.pass.value_or("-") + " " +
                     c.element.value_or("-"));
        const std::string opId = "op-" + std::to_string(++op);
        std::string canonical = "ticket=" + std::to_string(c.ticket) + "&gold=" + std::to_string(c.gold);
        FormFields fields = {{"ticket", std::to_string(c.ticket)}, {"gold", std::to_string(c.gold)}};
        if (c.slot) {
            fields.emplace_back("slotsStoryTAG", *c.slot);
            canonical += "&slotsStoryTAG=" + *c.slot;
        }
        if (c.pass) {
            fields.emplace_back("etude_definition", *c.pass);
            canonical += "&etude_definition=" + *c.pass;
        }
        if (c.element) {
            fields.emplace_back("profileElement", *c.element);
            canonical += "&profileElement=" + *c.element;
        }
        canonical += "&op_id=" + opId;
        fields.emplace_back("op_id", opId);
        fields.emplace_back("signature", Crypto::HmacSha256Base64("Word", canonical));
        EXPECT_EQ(Call("earnData", fields).error, c.error);
        if (*c.error == '\0') coins += c.gold;
        auto data = ParseJson(Call("gameServerData", {}).answer).value_or(Json());
        EXPECT_EQ(data["moneyOnAccount"], coins) << "a refused purchase changes nothing";
    }
    auto data = ParseJson(Call("gameServerData", {}).answer).value_or(Json());
    EXPECT_EQ(data["storySlotsInfo"],
              Json::parse(R"([{"storyTAG":"TALE","slotsCount":2},{"storyTAG":"SAGA","slotsCount":1}])"));
    EXPECT_EQ(data["passKeywords"], Json::array({"PASS"}));
    EXPECT_EQ(data["ownedCosmetics"], Json::array({"icon_cat", "border_gold"}));
}

TEST_F(GameServiceTest, WrongPasswordsMakeTheAccountWaitLongerThenLockIt) {
    Register();
    const std::string denied = "access denied";
    const std::string waiting = "too many failed logins, try again later";
    struct Step {
        std::chrono::milliseconds advance;
        int password;
        std::string error;
        int32_t failures;  // counted after the step
    };
    const Step steps[] = {
        {0ms, 1, denied, 1},     {0ms, 2, denied, 2}, {0ms, 3, denied, 3},  // free
        {0ms, 4, denied, 4},                                                // then 1 s
        {999ms, 42, waiting, 4},                                            // not even the right one
        {1ms, 5, denied, 5},                                                // then 2 s
        {1999ms, 6, waiting, 5}, {1ms, 6, denied, 6}, {4s, 7, denied, 7},
        {8s, 8, denied, 8},      {16s, 9, denied, 9}, {32s, 10, denied, 10},  // locked for 15 minutes
        {899s, 42, waiting, 10}, {1s, 42, "", 0},                             // the right one after the window
        {0ms, 11, denied, 1},                                                 // counting starts afresh
    };
    for (const Step& step : steps) {
        now += step.advance;
        EXPECT_EQ(Login(uid, step.password), step.error) << "password " << step.password;
        auto state = Throttle(AccountThrottleKey(uid));
        EXPECT_EQ(state ? state->failures : 0, step.failures) << "password " << step.password;
    }
    // Failures an hour old no longer count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Login(uid, 100 + i), denied);
    now += 3601s;
    EXPECT_EQ(Login(uid, 200), denied);
    EXPECT_EQ(Throttle(AccountThrottleKey(uid))->failures, 1);
    EXPECT_EQ(Login(uid, 42), "");
}

TEST_F(GameServiceTest, AnAddressTryingManyAccountsIsSlowedDownOnItsOwn) {
    std::vector<int64_t> accounts;
    for (int i = 0; i < 22; ++i) {
        Register();
        accounts.push_back(uid);
    }
    // One wrong password on each of many accounts: no account reaches its own limit.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Login(accounts[size_t(i)], 7, "10.9.9.9"), "access denied");
    EXPECT_EQ(Login(accounts[20], 7, "10.9.9.9"), "access denied");
    EXPECT_EQ(Throttle(AddressThrottleKey("10.9.9.9"))->failures, 21);
    // That address waits now, for every account; the same account from elsewhere does not.
    EXPECT_EQ(Login(accounts[21], 42, "10.9.9.9"), "too many failed logins, try again later");
    EXPECT_EQ(Login(accounts[21], 42, "10.7.7.7"), "");
    now += 1s;
    EXPECT_EQ(Login(accounts[21], 42, "10.9.9.9"), "");
    // A success does not clear the address: one good account must not buy more guesses.
    EXPECT_EQ(Throttle(AddressThrottleKey("10.9.9.9"))->failures, 21);
    EXPECT_FALSE(Throttle(AccountThrottleKey(accounts[21])).has_value());
}

TEST(SqliteStorage, AVersionOneDatabaseKeepsItsDataAndGetsServerWideOperationIds) {
    TempFolder dir;
    const std::string path = (dir.path() / "v1.sqlite").string();
    {
        // The tables of version 1 that the upgrade touches, with an op id applied on two accounts.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* v1 = R"sql(
            CREATE TABLE accounts(uid INTEGER PRIMARY KEY AUTOINCREMENT, coins INTEGER NOT NULL DEFAULT 0,
              tickets INTEGER NOT NULL DEFAULT 0, daily_day INTEGER NOT NULL DEFAULT 0,
              daily_last_claimed TEXT NOT NULL DEFAULT '', shared_slots INTEGER NOT NULL DEFAULT 0,
              sync_version INTEGER NOT NULL DEFAULT 0, profile_public TEXT NOT NULL DEFAULT '{}',
              profile_private TEXT NOT NULL DEFAULT '{}', client_data TEXT NOT NULL DEFAULT '{}',
              created_at TEXT NOT NULL DEFAULT '');
            CREATE TABLE operations(uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
              op_id TEXT NOT NULL, answer TEXT NOT NULL, PRIMARY KEY(uid, op_id));
            INSERT INTO accounts(uid, coins) VALUES(1, 140), (2, 140);
            INSERT INTO operations VALUES(1, 'op-a', 'ok'), (2, 'op-a', 'ok'), (2, 'op-b', 'ok');
            PRAGMA user_version = 1;)sql";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    auto storage = SqliteStorage::Open(path);
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        EXPECT_EQ(s.LoadServerData(2)->moneyOnAccount, 140);
        auto a = s.FindOperation("op-a");
        EXPECT_TRUE(a && a->uid == 1);  // the first to apply it keeps it
        auto b = s.FindOperation("op-b");
        EXPECT_TRUE(b && b->uid == 2);
        EXPECT_THROW(s.RecordOperation(2, "op-a", "ok"), StorageError);
        s.DeleteAccount(1);
        a = s.FindOperation("op-a");
        EXPECT_TRUE(a && a->uid == -1);  // kept without its account
        return true;
    });
    // Opening again finds version 2 and changes nothing.
    storage.reset();
    storage = SqliteStorage::Open(path);
    storage->Transact(TransactionMode::Read, [&](StorageSession& s) {
        EXPECT_TRUE(s.FindOperation("op-a").has_value());
        EXPECT_TRUE(s.FindOperation("op-b").has_value());
        return true;
    });
}

}  // namespace
}  // namespace lumen::backend
