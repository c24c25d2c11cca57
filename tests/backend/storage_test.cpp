// The storage of the game server, the same cases on both back ends (an SQLite file, and a
// database of the program's own PostgreSQL server): what each operation keeps, what a
// rolled-back transaction leaves, and decisions taken by concurrent writers of two openers
// (as two server processes are), which must come out as if the writers had taken turns.
#include <atomic>
#include <functional>
#include <latch>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include "backend_process.h"
#include "postgres_server.h"
#include "storage/postgres_storage.h"
#include "storage/sqlite_storage.h"

namespace lumen::backend {
namespace {

using lumen::testing::SharedPostgresServer;
using lumen::testing::TempFolder;

class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "PostgreSQL") {
            auto& server = SharedPostgresServer();
            ASSERT_TRUE(server.Running()) << "the PostgreSQL test server did not start: " << server.Error();
            db = server.CreateDatabase();
        } else {
            db = (dir.path() / "db.sqlite").string();
        }
        storage = Open();
    }

    void TearDown() override {
        storage.reset();
        if (IsPostgresUrl(db)) SharedPostgresServer().DropDatabase(db);
    }

    /// Another opener of the same database, as another server process would be.
    std::unique_ptr<Storage> Open() {
        if (IsPostgresUrl(db)) return PostgresStorage::Open(db, 16);
        return SqliteStorage::Open(db);
    }

    void Write(const std::function<void(StorageSession&)>& work) {
        storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
            work(s);
            return true;
        });
    }

    void Read(const std::function<void(StorageSession&)>& work) {
        storage->Transact(TransactionMode::Read, [&](StorageSession& s) {
            work(s);
            return true;
        });
    }

    int64_t MakeAccount(int64_t coins = 0) {
        int64_t uid = -1;
        Write([&](StorageSession& s) {
            uid = s.CreateAccount({});
            if (coins) s.ApplyBalanceChange(uid, {coins, 0, "test", ""});
        });
        return uid;
    }

    AccountServerData Data(int64_t uid) {
        std::optional<AccountServerData> data;
        Read([&](StorageSession& s) { data = s.LoadServerData(uid); });
        EXPECT_TRUE(data.has_value()) << "account " << uid;
        return data.value_or(AccountServerData{});
    }

    /// Runs `work` on `threads` threads of each opener at once.
    void OnTwoOpeners(int threads, const std::function<void(Storage&, int thread)>& work) {
        auto other = Open();
        std::vector<std::thread> running;
        for (int t = 0; t < threads * 2; ++t) {
            Storage& on = t % 2 == 0 ? *storage : *other;
            running.emplace_back([&work, &on, t] {
                try {
                    work(on, t);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "writer " << t << ": " << e.what();
                }
            });
        }
        for (auto& thread : running) thread.join();
    }

    TempFolder dir;
    std::string db;
    std::unique_ptr<Storage> storage;
};

TEST_P(StorageTest, AccountsKeepTheirDocumentsCredentialsAndCounters) {
    NewAccount record;
    record.profilePublic = R"({"username":"Ława"})";
    record.clientData = R"({"save":")" + std::string(1 << 20, 'x') + R"("})";
    record.createdAt = "2024-05-17T23:59:00Z";
    int64_t a = -1;
    int64_t b = -1;
    Write([&](StorageSession& s) {
        a = s.CreateAccount(record);
        b = s.CreateAccount({});
        s.AddCredential(a, "digest-1");
        s.AddCredential(a, "digest-1");  // a device signing in again
        s.AddCredential(a, "digest-2");
        s.AddStorySlots(a, "story-a", 1);
        s.AddStorySlots(a, "story-b", 2);
        s.AddStorySlots(a, "story-a", 1);
        s.SetDailyReward(a, 3, "2024-05-17");
        EXPECT_EQ(s.IncrementSyncVersion(a), 1);
        EXPECT_EQ(s.IncrementSyncVersion(a), 2);
        EXPECT_EQ(s.IncrementSyncVersion(b + 100), 0);
        s.StoreDocument(b, Document::ProfilePrivate, R"({"gp_id":"g-7"})");
    });
    EXPECT_GT(b, a);
    Read([&](StorageSession& s) {
        EXPECT_TRUE(s.AccountExists(a));
        EXPECT_FALSE(s.AccountExists(b + 100));
        EXPECT_TRUE(s.HasCredential(a, "digest-1"));
        EXPECT_TRUE(s.HasCredential(a, "digest-2"));
        EXPECT_FALSE(s.HasCredential(a, "digest-3"));
        EXPECT_FALSE(s.HasCredential(b, "digest-1"));
        EXPECT_EQ(s.LoadDocument(a, Document::ProfilePublic), record.profilePublic);
        EXPECT_EQ(s.LoadDocument(a, Document::ClientData), record.clientData);
        EXPECT_EQ(s.LoadDocument(a, Document::ProfilePrivate), "{}");
        EXPECT_EQ(s.LoadDocument(b, Document::ProfilePrivate), R"({"gp_id":"g-7"})");
        EXPECT_EQ(s.LoadDocument(b + 100, Document::ClientData), "");
        EXPECT_FALSE(s.LoadServerData(b + 100).has_value());
    });
    AccountServerData data = Data(a);
    EXPECT_EQ(data.dailyRewardDay, 3);
    EXPECT_EQ(data.dailyRewardsLastClaimedDay, "2024-05-17");
    EXPECT_EQ(data.syncVersion, 2);
    ASSERT_EQ(data.storySlotsInfo.size(), 2u);
    EXPECT_EQ(data.storySlotsInfo[0].storyTAG, "story-a");
    EXPECT_EQ(data.storySlotsInfo[0].slotsCount, 2);
    EXPECT_EQ(data.storySlotsInfo[1].slotsCount, 2);
    EXPECT_EQ(Data(b).syncVersion, 0);
}

TEST_P(StorageTest, ListsAreSetsInTheOrderTheyWereFilled) {
    int64_t uid = MakeAccount();
    Write([&](StorageSession& s) {
        for (const char* id : {"30", "10", "20"}) EXPECT_TRUE(s.AddItem(uid, ItemList::Achievements, id));
        EXPECT_FALSE(s.AddItem(uid, ItemList::Achievements, "10"));
        EXPECT_TRUE(s.AddItem(uid, ItemList::ProposedAchievements, "10"));  // each list its own set
        EXPECT_TRUE(s.AddItem(uid, ItemList::Promocodes, "WELCOME"));
        EXPECT_TRUE(s.AddItem(uid, ItemList::PassKeywords, "PASS"));
        EXPECT_TRUE(s.AddItem(uid, ItemList::OwnedCosmetics, "hat"));
        EXPECT_TRUE(s.AddItem(uid, ItemList::PaidChoices, "7"));
        EXPECT_TRUE(s.RemoveItem(uid, ItemList::Achievements, "10"));
        EXPECT_FALSE(s.RemoveItem(uid, ItemList::Achievements, "10"));
        EXPECT_TRUE(s.AddItem(uid, ItemList::Achievements, "10"));  // back, at the end
        EXPECT_TRUE(s.HasItem(uid, ItemList::PassKeywords, "PASS"));
        EXPECT_FALSE(s.HasItem(uid, ItemList::OwnedCosmetics, "PASS"));
    });
    AccountServerData data = Data(uid);
    EXPECT_EQ(data.achievements, (std::vector<int32_t>{30, 20, 10}));
    EXPECT_EQ(data.proposedAchievements, (std::vector<int32_t>{10}));
    EXPECT_EQ(data.paidChoicesMade, (std::vector<int32_t>{7}));
    EXPECT_EQ(data.promocodes, (std::vector<std::string>{"WELCOME"}));
    EXPECT_EQ(data.passKeywords, (std::vector<std::string>{"PASS"}));
    EXPECT_EQ(data.ownedCosmetics, (std::vector<std::string>{"hat"}));
}

TEST_P(StorageTest, OperationsOutliveTheirAccountWhileIdentitiesGoWithIt) {
    int64_t a = MakeAccount();
    int64_t b = MakeAccount();
    Write([&](StorageSession& s) {
        EXPECT_FALSE(s.FindOperation("op-1").has_value());
        s.RecordOperation(a, "op-1", "ok");
        // A second record of the id is refused, and the transaction goes on.
        EXPECT_THROW(s.RecordOperation(b, "op-1", "ok"), StorageError);
        s.RecordOperation(b, "op-2", "ok,2");
        s.BindIdentity("gplay", "g-1", a);
        s.BindIdentity("gplay", "g-2", a);  // replaces the account's g-1
        s.BindIdentity("vk", "v-1", a);
        s.BindIdentity("vk", "v-2", b);
        s.BindIdentity("vk", "v-2", a);  // moves v-2 over, and a's v-1 goes
    });
    Read([&](StorageSession& s) {
        auto op = s.FindOperation("op-1");
        ASSERT_TRUE(op.has_value());
        EXPECT_EQ(op->uid, a);
        EXPECT_EQ(op->answer, "ok");
        EXPECT_EQ(s.FindOperation("op-2")->answer, "ok,2");
        EXPECT_FALSE(s.FindIdentity("gplay", "g-1").has_value());
        EXPECT_EQ(s.FindIdentity("gplay", "g-2"), a);
        EXPECT_FALSE(s.FindIdentity("vk", "v-1").has_value());
        EXPECT_EQ(s.FindIdentity("vk", "v-2"), a);
    });
    Write([&](StorageSession& s) { s.DeleteAccount(a); });
    Read([&](StorageSession& s) {
        EXPECT_FALSE(s.AccountExists(a));
        EXPECT_EQ(s.FindOperation("op-1")->uid, -1);
        EXPECT_EQ(s.FindOperation("op-2")->uid, b);
        EXPECT_FALSE(s.FindIdentity("gplay", "g-2").has_value());
        EXPECT_TRUE(s.AccountExists(b));
    });
    // The id stays used after its account went.
    EXPECT_THROW(Write([&](StorageSession& s) { s.RecordOperation(b, "op-1", "ok"); }), StorageError);
    int64_t c = MakeAccount();
    EXPECT_GT(c, b);  // uids are never reused
}

TEST_P(StorageTest, NoncesThrottlesEventsAndMetaKeepTheirState) {
    Write([&](StorageSession& s) {
        EXPECT_TRUE(s.ConsumeNonce("n-1", 100, 10));
        EXPECT_FALSE(s.ConsumeNonce("n-1", 100, 20));
        EXPECT_TRUE(s.ConsumeNonce("n-2", 200, 20));
        s.StoreLoginThrottle("uid:1", {4, 1000, 3000});
        s.StoreLoginThrottle("uid:2", {1, 1000, 0});
        s.StoreLoginThrottle("address:10.0.0.7", {25, 500, 90000});
        s.AppendEvent({1, "2024-05-17T10:00:00Z", 3, R"({"choice":2})", "2024-05-17T10:00:01Z"});
        s.SetMeta("key", "one");
        s.SetMeta("key", "two");
    });
    Write([&](StorageSession& s) {
        EXPECT_TRUE(s.ConsumeNonce("n-1", 300, 100));  // n-1 expired at 100 and was forgotten
        EXPECT_FALSE(s.ConsumeNonce("n-2", 300, 100));
        auto state = s.LoadLoginThrottle("uid:1", ThrottleRead::ForUpdate);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->failures, 4);
        EXPECT_EQ(state->lastFailureAt, 1000);
        EXPECT_EQ(state->blockedUntil, 3000);
        s.StoreLoginThrottle("uid:1", {5, 2000, 6000});
        EXPECT_EQ(s.LoadLoginThrottle("uid:1")->failures, 5);  // the transaction reads its own write
        // Old failures go unless their key is still blocked at that time.
        s.ForgetLoginThrottles(2500);
        s.ClearLoginThrottle("uid:1");
        EXPECT_EQ(s.GetMeta("key"), "two");
        EXPECT_FALSE(s.GetMeta("other").has_value());
    });
    Read([&](StorageSession& s) {
        EXPECT_FALSE(s.LoadLoginThrottle("uid:1").has_value());
        EXPECT_FALSE(s.LoadLoginThrottle("uid:2").has_value());
        EXPECT_EQ(s.LoadLoginThrottle("address:10.0.0.7")->failures, 25);
    });
}

TEST_P(StorageTest, SignInReadsBothKeysAndLooksAtTheCredentialOnlyWhenNeitherBlocks) {
    int64_t uid = MakeAccount();
    int64_t locked = MakeAccount();
    const std::string key = "uid:" + std::to_string(uid);
    const std::string lockedKey = "uid:" + std::to_string(locked);
    Write([&](StorageSession& s) {
        s.AddCredential(uid, "right");
        s.AddCredential(locked, "right");
        s.StoreLoginThrottle(key, {2, 900, 0});
        s.StoreLoginThrottle(lockedKey, {10, 900, 5000});
        s.StoreLoginThrottle("address:10.0.0.1", {30, 900, 2000});
        s.StoreLoginThrottle("address:10.0.0.2", {5, 900, 1000});
    });
    struct Case {
        const char* what;
        int64_t uid;
        std::string digest, accountKey, addressKey;
        int64_t now;
        bool blocked, matches;
        int accountFailures, addressFailures;  // -1: no state
    };
    const Case cases[] = {
        {"right credential, no address", uid, "right", key, "", 1500, false, true, 2, -1},
        {"wrong credential", uid, "wrong", key, "", 1500, false, false, 2, -1},
        {"address blocks", uid, "right", key, "address:10.0.0.1", 1500, true, false, 2, 30},
        {"address block over", uid, "right", key, "address:10.0.0.1", 2000, false, true, 2, 30},
        {"address with failures", uid, "right", key, "address:10.0.0.2", 1500, false, true, 2, 5},
        {"unknown address", uid, "right", key, "address:10.0.0.3", 1500, false, true, 2, -1},
        {"account blocks", locked, "right", lockedKey, "address:10.0.0.3", 1500, true, false, 10, -1},
        {"no such account", locked + 100, "right", "uid:" + std::to_string(locked + 100), "", 1500, false, false, -1,
         -1},
    };
    for (TransactionMode mode : {TransactionMode::Read, TransactionMode::Write}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mode == TransactionMode::Read ? " (read)" : " (write)"));
            storage->Transact(mode, [&](StorageSession& s) {
                SignInCheck check = s.CheckSignIn(c.uid, c.digest, c.accountKey, c.addressKey, c.now);
                EXPECT_EQ(check.blocked, c.blocked);
                EXPECT_EQ(check.credentialMatches, c.matches);
                EXPECT_EQ(check.account ? check.account->failures : -1, c.accountFailures);
                EXPECT_EQ(check.address ? check.address->failures : -1, c.addressFailures);
                if (check.account) {
                    EXPECT_EQ(check.account->lastFailureAt, 900);
                }
                return false;
            });
        }
    }
}

TEST_P(StorageTest, AnOperationIsRecordedWithItsBalanceChangeOnly) {
    int64_t uid = MakeAccount(5);
    Write([&](StorageSession& s) {
        EXPECT_TRUE(s.ApplyOperation(uid, {3, 1, "earn", "op-a"}, "ok"));
        EXPECT_FALSE(s.ApplyOperation(uid, {-100, 0, "earn", "op-b"}, "ok"));  // refused: nothing recorded
        EXPECT_FALSE(s.ApplyOperation(uid + 100, {1, 0, "earn", "op-c"}, "ok"));
    });
    Read([&](StorageSession& s) {
        auto op = s.FindOperation("op-a");
        ASSERT_TRUE(op.has_value());
        EXPECT_EQ(op->uid, uid);
        EXPECT_EQ(op->answer, "ok");
        EXPECT_FALSE(s.FindOperation("op-b").has_value());
        EXPECT_FALSE(s.FindOperation("op-c").has_value());
    });
    // The same id again is refused, and its balance change goes with the transaction.
    EXPECT_THROW(Write([&](StorageSession& s) { s.ApplyOperation(uid, {3, 0, "earn", "op-a"}, "ok"); }), StorageError);
    EXPECT_EQ(Data(uid).moneyOnAccount, 8);
    Write([&](StorageSession& s) { EXPECT_TRUE(s.ApplyOperation(uid, {-8, -1, "earn", "op-b"}, "ok")); });
    AccountServerData data = Data(uid);
    EXPECT_EQ(data.moneyOnAccount, 0);
    EXPECT_EQ(data.ticketsOnAccount, 0);
}

TEST_P(StorageTest, RolledBackWorkIsGoneAndBalancesStayInRange) {
    int64_t uid = MakeAccount();
    Write([&](StorageSession& s) { s.ApplyBalanceChange(uid, {5, 1, "test", ""}); });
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
    Write([&](StorageSession& s) {
        EXPECT_FALSE(s.ApplyBalanceChange(uid, {-6, 0, "test", ""}));
        EXPECT_FALSE(s.ApplyBalanceChange(uid, {0, -2, "test", ""}));
        EXPECT_FALSE(s.ApplyBalanceChange(uid, {int64_t(INT32_MAX), 0, "test", ""}));
        EXPECT_FALSE(s.ApplyBalanceChange(uid + 1, {1, 0, "test", ""}));
        EXPECT_TRUE(s.ApplyBalanceChange(uid, {-5, -1, "test", ""}));  // down to zero exactly
        EXPECT_TRUE(s.ApplyBalanceChange(uid, {5, 1, "test", ""}));
    });
    AccountServerData data = Data(uid);
    EXPECT_EQ(data.moneyOnAccount, 5);
    EXPECT_EQ(data.ticketsOnAccount, 1);
    EXPECT_TRUE(data.passKeywords.empty());
    EXPECT_TRUE(data.ownedCosmetics.empty());
}

TEST_P(StorageTest, WritersWaitForEachOtherAndLoseNothing) {
    int64_t uid = MakeAccount();
    constexpr int kThreads = 4;
    constexpr int kIncrements = 100;
    OnTwoOpeners(kThreads, [&](Storage& on, int thread) {
        for (int i = 0; i < kIncrements; ++i) {
            on.Transact(TransactionMode::Write, [&](StorageSession& s) {
                return s.ApplyBalanceChange(uid, {thread % 2 == 0 ? 1 : 0, thread % 2 == 0 ? 0 : 1, "test", ""});
            });
        }
    });
    AccountServerData data = Data(uid);
    EXPECT_EQ(data.moneyOnAccount, kThreads * kIncrements);
    EXPECT_EQ(data.ticketsOnAccount, kThreads * kIncrements);
}

TEST_P(StorageTest, ConcurrentDecisionsOnOneAccountComeOutAsIfTakenInTurn) {
    // Each pass is bought once, however many writers try at the same moment; a purchase that
    // looked before another's committed must not charge again.
    // Half the writers sign in first, as a request does: the sign-in takes the account's lock.
    int64_t uid = MakeAccount(1000);
    Write([&](StorageSession& s) { s.AddCredential(uid, "d"); });
    const std::string key = "uid:" + std::to_string(uid);
    constexpr int kPasses = 30;
    std::atomic<int> bought{0};
    OnTwoOpeners(4, [&](Storage& on, int thread) {
        for (int pass = 0; pass < kPasses; ++pass) {
            std::string name = "PASS-" + std::to_string(pass);
            bool buys = false;
            on.Transact(TransactionMode::Write, [&](StorageSession& s) {
                buys = false;
                if (thread % 4 < 2 && !s.CheckSignIn(uid, "d", key, "", 0).credentialMatches) return false;
                if (s.HasItem(uid, ItemList::PassKeywords, name)) return false;
                if (!s.ApplyBalanceChange(uid, {-10, 0, "earn", name})) return false;
                s.AddItem(uid, ItemList::PassKeywords, name);
                buys = true;
                return true;
            });
            if (buys) ++bought;
        }
    });
    EXPECT_EQ(bought, kPasses);
    AccountServerData data = Data(uid);
    EXPECT_EQ(data.moneyOnAccount, 1000 - 10 * kPasses);
    EXPECT_EQ(data.passKeywords.size(), size_t(kPasses));
}

TEST_P(StorageTest, ConcurrentFailedLoginsOnOneKeyAreAllCounted) {
    constexpr int kThreads = 4;
    constexpr int kFailures = 25;
    OnTwoOpeners(kThreads, [&](Storage& on, int) {
        for (int i = 0; i < kFailures; ++i) {
            on.Transact(TransactionMode::Write, [&](StorageSession& s) {
                // Starts with no state: the first failures of a key race to make it.
                auto state = s.LoadLoginThrottle("address:10.0.0.9", ThrottleRead::ForUpdate).value_or(LoginThrottle{});
                s.StoreLoginThrottle("address:10.0.0.9", {state.failures + 1, state.lastFailureAt + 1, 0});
                return true;
            });
        }
    });
    std::optional<LoginThrottle> state;
    Read([&](StorageSession& s) { state = s.LoadLoginThrottle("address:10.0.0.9"); });
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->failures, 2 * kThreads * kFailures);
}

TEST_P(StorageTest, AnOperationIdIsAppliedOnceWhoeverRacesForIt) {
    // Every writer tries every op id on an account of its own, looking it up first as an earn
    // does; half record it with the balance change in one step, as an earn does.
    constexpr int kThreads = 4;
    constexpr int kOps = 40;
    std::vector<int64_t> uids;
    for (int t = 0; t < 2 * kThreads; ++t) uids.push_back(MakeAccount());
    std::atomic<int> applied{0};
    OnTwoOpeners(kThreads, [&](Storage& on, int thread) {
        int64_t uid = uids[size_t(thread)];
        for (int op = 0; op < kOps; ++op) {
            std::string id = "op-" + std::to_string(op);
            bool applies = false;
            on.Transact(TransactionMode::Write, [&](StorageSession& s) {
                applies = false;
                if (s.FindOperation(id)) return false;
                if (thread % 4 < 2) {
                    if (!s.ApplyOperation(uid, {1, 0, "earn", id}, "ok")) return false;
                } else {
                    if (!s.ApplyBalanceChange(uid, {1, 0, "earn", id})) return false;
                    s.RecordOperation(uid, id, "ok");
                }
                applies = true;
                return true;
            });
            if (applies) ++applied;
        }
    });
    EXPECT_EQ(applied, kOps);
    int64_t coins = 0;
    for (int64_t uid : uids) coins += Data(uid).moneyOnAccount;
    EXPECT_EQ(coins, kOps);
    // Each id names the account it paid.
    std::map<int64_t, int> paid;
    Read([&](StorageSession& s) {
        for (int op = 0; op < kOps; ++op) {
            auto found = s.FindOperation("op-" + std::to_string(op));
            ASSERT_TRUE(found.has_value()) << op;
            ++paid[found->uid];
        }
    });
    for (int64_t uid : uids) EXPECT_EQ(Data(uid).moneyOnAccount, paid[uid]) << "account " << uid;
}

TEST_P(StorageTest, EconomyStateAndRefusalsAreKeptPerAccountAndGoWithIt) {
    int64_t uid = -1;
    Write([&](StorageSession& s) {
        NewAccount account;
        account.createdAt = "2024-05-17T10:00:00Z";
        uid = s.CreateAccount(account);
        s.ApplyBalanceChange(uid, {0, 2, "test", ""});
    });
    const int64_t other = MakeAccount();
    Read([&](StorageSession& s) {
        auto fresh = s.LoadEconomy(uid);
        ASSERT_TRUE(fresh.has_value());
        EXPECT_EQ(fresh->adsAvailable, 3);
        EXPECT_EQ(fresh->ticketsShortSince, 0);
        EXPECT_EQ(fresh->ticketsOnAccount, 2);
        EXPECT_EQ(fresh->registeredAt, "2024-05-17T10:00:00Z");
        EXPECT_FALSE(s.LoadEconomy(uid + 1000).has_value());
    });
    EconomyState state;
    state.adsAvailable = 1;
    state.adRecoveryAt = 1715940000000;
    state.ticketsShortSince = 1715941000000;
    state.newcomerDaysCollected = 0b101;
    Write([&](StorageSession& s) {
        s.StoreEconomy(uid, state);
        state.adsAvailable = 0;  // stored twice: the second replaces the first
        s.StoreEconomy(uid, state);
        for (int i = 0; i < 5; ++i) {
            s.RecordRefusal({uid, "2024-05-17T10:00:0" + std::to_string(i) + "Z", "adReward", 2, 0, "none left",
                             "op-" + std::to_string(i)});
        }
        s.RecordRefusal({other, "2024-05-17T11:00:00Z", "earn", 9, 0, "no rule", "x"});
    });
    // A rolled-back store leaves the state as it was.
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        s.StoreEconomy(uid, EconomyState{});
        return false;
    });
    Read([&](StorageSession& s) {
        auto kept = s.LoadEconomy(uid);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->adsAvailable, 0);
        EXPECT_EQ(kept->adRecoveryAt, 1715940000000);
        EXPECT_EQ(kept->ticketsShortSince, 1715941000000);
        EXPECT_EQ(kept->newcomerDaysCollected, 0b101);
        auto latest = s.LoadRefusals(uid, 3);
        ASSERT_EQ(latest.size(), 3u);
        EXPECT_EQ(latest.front().reference, "op-2");  // the latest three, oldest first
        EXPECT_EQ(latest.back().reference, "op-4");
        EXPECT_EQ(latest.back().kind, "adReward");
        EXPECT_EQ(latest.back().coins, 2);
        EXPECT_EQ(s.LoadRefusals(other, 10).size(), 1u);
    });
    Write([&](StorageSession& s) { s.DeleteAccount(uid); });
    Read([&](StorageSession& s) {
        EXPECT_FALSE(s.LoadEconomy(uid).has_value());
        EXPECT_TRUE(s.LoadRefusals(uid, 10).empty());
    });
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const ::testing::TestParamInfo<std::string>& backend) { return backend.param; });

// [SECTION] What only the PostgreSQL back end has: a server apart, several openers, URLs.

class PostgresStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running()) << "the PostgreSQL test server did not start: " << server.Error();
        db = server.CreateDatabase();
    }
    void TearDown() override {
        if (!db.empty()) server.DropDatabase(db);
    }
    lumen::testing::PostgresServer& server = SharedPostgresServer();
    std::string db;
};

TEST_F(PostgresStorageTest, InstancesStartingTogetherMakeTheTablesOnce) {
    std::vector<std::unique_ptr<PostgresStorage>> opened(6);
    std::vector<std::string> errors(opened.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < opened.size(); ++i) {
        threads.emplace_back([&, i] {
            try {
                opened[i] = PostgresStorage::Open(db, 2);
            } catch (const StorageError& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < opened.size(); ++i) ASSERT_TRUE(opened[i]) << errors[i];
    int64_t uid = -1;
    opened[0]->Transact(TransactionMode::Write, [&](StorageSession& s) {
        uid = s.CreateAccount({});
        return true;
    });
    bool found = false;
    opened[5]->Transact(TransactionMode::Read, [&](StorageSession& s) {
        found = s.AccountExists(uid);
        return true;
    });
    EXPECT_TRUE(found);
}

TEST_F(PostgresStorageTest, AUserWithoutTheRightToMakeTablesUsesTablesMadeBeforehand) {
    PostgresStorage::Open(db);  // as the owner
    {
        pqxx::connection admin(db);
        pqxx::nontransaction txn(admin);
        txn.exec("DROP ROLE IF EXISTS lumen_app");
        txn.exec("CREATE ROLE lumen_app LOGIN");
        txn.exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO lumen_app");
        txn.exec("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO lumen_app");
    }
    std::string app = db;
    app.replace(app.find("user=lumen"), 10, "user=lumen_app");
    auto storage = PostgresStorage::Open(app);
    int64_t uid = -1;
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        uid = s.CreateAccount({});
        return s.ApplyBalanceChange(uid, {7, 0, "test", ""});
    });
    EXPECT_GT(uid, 0);
    storage.reset();
    server.DropDatabase(db);
    db.clear();
    pqxx::connection admin(server.Url("postgres"));
    pqxx::nontransaction(admin).exec("DROP ROLE lumen_app");
}

TEST_F(PostgresStorageTest, GoesOnWhenTheServerEndsItsConnections) {
    constexpr int kConnections = 16;
    auto storage = PostgresStorage::Open(db, kConnections);
    int64_t uid = -1;
    storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
        uid = s.CreateAccount({});
        return s.ApplyBalanceChange(uid, {5, 0, "test", ""});
    });
    for (TransactionMode mode : {TransactionMode::Write, TransactionMode::Read}) {
        // Transactions all at once, so the pool holds that many connections afterwards.
        std::latch together(kConnections);
        std::vector<std::thread> threads;
        for (int i = 0; i < kConnections; ++i) {
            threads.emplace_back([&] {
                storage->Transact(TransactionMode::Read, [&](StorageSession& s) {
                    together.arrive_and_wait();
                    return s.AccountExists(uid);
                });
            });
        }
        for (auto& thread : threads) thread.join();
        // As after a restart of the server: every pooled connection is gone.
        server.CloseConnections(db);
        std::optional<AccountServerData> data;
        storage->Transact(mode, [&](StorageSession& s) {
            data = s.LoadServerData(uid);
            return true;
        });
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->moneyOnAccount, 5);
    }
}

TEST_F(PostgresStorageTest, FailuresNameTheDatabaseButNeverThePassword) {
    std::string url = server.Url("no_such_database");
    url.replace(url.find("user=lumen"), 10, "user=lumen&password=hunter2");
    try {
        PostgresStorage::Open(url);
        FAIL() << "opened a database that does not exist";
    } catch (const StorageError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("no_such_database"), std::string::npos) << message;
        EXPECT_NE(message.find("password=***"), std::string::npos) << message;
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
    }
}

TEST(PostgresUrl, PasswordsAreFoundAndHiddenWhereverTheUrlHoldsThem) {
    struct Case {
        const char* url;
        const char* redacted;
        bool hasPassword;
    };
    const Case cases[] = {
        {"postgresql://app:s3cret@db.example:5432/lumen", "postgresql://app:***@db.example:5432/lumen", true},
        {"postgres://app:p@ss:w@rd@db/lumen", "postgres://app:***@db/lumen", true},
        {"postgresql://app@db/lumen?sslmode=require&password=s3cret&connect_timeout=5",
         "postgresql://app@db/lumen?sslmode=require&password=***&connect_timeout=5", true},
        {"postgresql://app:@db/lumen", "postgresql://app:***@db/lumen", false},
        {"postgresql://app@db/lumen", "postgresql://app@db/lumen", false},
        {"postgresql:///lumen?host=/run/pg", "postgresql:///lumen?host=/run/pg", false},
        {"postgresql://db/lumen?user=a:b@c", "postgresql://db/lumen?user=a:b@c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PostgresStorage::Redacted(c.url), c.redacted) << c.url;
        EXPECT_EQ(PostgresStorage::HasPassword(c.url), c.hasPassword) << c.url;
    }
    EXPECT_TRUE(IsPostgresUrl("postgres://db/lumen"));
    EXPECT_FALSE(IsPostgresUrl("data/postgresql://x"));
    EXPECT_FALSE(IsPostgresUrl("backend.db"));
}

}  // namespace
}  // namespace lumen::backend
