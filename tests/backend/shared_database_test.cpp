// Two lumen-backend processes on one PostgreSQL database: many clients over both while one is
// killed and restarted again and again, and the operator's commands on that database.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <pqxx/pqxx>

#include "backend_process.h"
#include "platform/crypto.h"
#include "platform/http_client.h"
#include "platform/json_record.h"
#include "postgres_server.h"

namespace lumen::testing {
namespace {

using namespace std::chrono_literals;

/// A config file that puts both instances on the database with the same secret; the URL stays
/// off the command line.
std::string WriteConfig(const TempFolder& dir, const std::string& db) {
    // Earns of one coin, as many as the clients can send: no economy rules.
    Json config = {{"db", db},
                   {"serverSecret", "shared-secret"},
                   {"clientWord", BackendProcess::kClientWord},
                   {"openEarns", true}};
    dir.Write("backend.json", DumpJson(config));
    return (dir.path() / "backend.json").string();
}

// Port 0 lets the process take a free port, which port() then reports. The kill test passes the
// first port again at each restart, so its clients find the new process at the old address.
std::unique_ptr<BackendProcess> StartInstance(const std::string& config, int port) {
    BackendOptions options;
    options.ownArguments = false;
    return std::make_unique<BackendProcess>(
        std::vector<std::string>{"--config", config, "--port", std::to_string(port)}, options);
}

// `answered` stays false for a lost connection, another HTTP status or a body that is not a JSON
// object. The sender then cannot know whether the server applied the request.
struct Envelope {
    bool answered = false;  // an HTTP 200 with an envelope
    std::string answer;
    std::string error;
};

Envelope Post(httplib::Client& client, const std::string& endpoint, const FormFields& form) {
    auto res = client.Post("/api/" + endpoint + ".php", EncodeForm(form), "application/x-www-form-urlencoded");
    Envelope e;
    if (!res || res->status != 200) return e;
    auto json = ParseJson(res->body);
    if (!json || !json->is_object()) return e;
    e.answered = true;
    e.answer = json->value("answer", "");
    e.error = json->value("error", "");
    return e;
}

// The signed text holds the fields in a fixed order, "ticket=0&gold=40&op_id=..." for an earn of
// 40, and must match the values sent. A negative `gold` makes it a spend.
FormFields SignedEarn(int uid, int password, int gold, const std::string& opId) {
    std::string canonical = "ticket=0&gold=" + std::to_string(gold) + "&op_id=" + opId;
    return {{"ticket", "0"},
            {"gold", std::to_string(gold)},
            {"op_id", opId},
            {"signature", Crypto::HmacSha256Base64(BackendProcess::kClientWord, canonical)},
            {"syncmess", BackendProcess::kClientWord},
            {"uid", std::to_string(uid)},
            {"password", std::to_string(password)}};
}

/// What the clients were told, for the checks against the database at the end.
struct Ledger {
    // Guards all the fields below while the clients run; `changed` is notified after each
    // acknowledged operation and after a fault that ends a client.
    std::mutex mutex;
    std::condition_variable changed;
    int acknowledged = 0;
    int acknowledgedByFirst = 0;  // by the instance that is killed, since its last start
    int resent = 0;               // operations that needed more than one request
    // Collected here and reported by the main thread at the end. One entry is enough to end every
    // wait for a round.
    std::vector<std::string> faults;
    struct Account {
        // The balance that follows from the answers alone: the starting coins plus every operation
        // answered "ok".
        int64_t expectedCoins = 0;
        std::vector<std::string> ops;
    };
    std::map<int64_t, Account> accounts;
};

class SharedDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body but not TearDown, which therefore checks that
        // there is a database to drop.
        ASSERT_TRUE(server.Running()) << "the PostgreSQL test server did not start: " << server.Error();
        db = server.CreateDatabase();
        config = WriteConfig(dir, db);
    }
    void TearDown() override {
        if (!db.empty()) server.DropDatabase(db);
    }

    /// One row, one number.
    int64_t Count(pqxx::connection& c, const std::string& sql) {
        pqxx::nontransaction txn(c);
        return txn.exec(sql)[0][0].as<int64_t>();
    }

    // The server is shared by the whole program, while each test gets a database and a config
    // folder of its own.
    PostgresServer& server = SharedPostgresServer();
    TempFolder dir;
    std::string db;
    std::string config;
};

// Each client keeps its own account of what it was told, while the first instance is killed ten
// times under load. Afterwards the database must agree with those accounts exactly: an
// acknowledged operation that is missing, or one applied twice after a resend, shows up as a wrong
// balance.
TEST_F(SharedDatabase, NothingAcknowledgedIsLostOrAppliedTwiceWhileOneInstanceIsKilled) {
    constexpr int kClients = 200;
    constexpr int kKills = 10;
    constexpr int kAcksPerRound = 150;

    auto first = StartInstance(config, 0);
    ASSERT_TRUE(first->Running()) << first->ErrorOutput();
    const int firstPort = first->port();
    auto second = StartInstance(config, 0);
    ASSERT_TRUE(second->Running()) << second->ErrorOutput();
    const int ports[2] = {firstPort, second->port()};

    Ledger ledger;
    std::atomic<bool> stop{false};
    auto client = [&](int index) {
        // Half the clients go to each instance; a request that fails goes to the other, as a load
        // balancer sends it, and the client sends it again until it has its answer.
        const int home = index % 2;
        // A connection to each instance for this thread alone, indexed by `at`: 0 is the instance
        // that gets killed, 1 the one that stays up.
        std::vector<std::unique_ptr<httplib::Client>> connections;
        for (int port : ports) {
            connections.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
            connections.back()->set_keep_alive(true);
            connections.back()->set_connection_timeout(5);
            connections.back()->set_read_timeout(30);
        }
        // Returns nothing, so that `return fault(...)` both records the problem and ends this
        // client's thread.
        auto fault = [&](const std::string& text) {
            std::lock_guard lock(ledger.mutex);
            ledger.faults.push_back("client " + std::to_string(index) + ": " + text);
            ledger.changed.notify_all();
        };
        const int password = 1000 + index;
        int uid = -1;
        int at = home;
        // A registration carries no operation id. If its answer is lost, the next attempt may make
        // another account, which the client never learns of and the ledger does not list.
        for (int attempt = 0; uid < 0; ++attempt) {
            if (attempt == 1000) return fault("no registration");
            Envelope e = Post(*connections[size_t(at)], "register",
                              {{"syncmess", BackendProcess::kClientWord}, {"password", std::to_string(password)}});
            if (e.answered && e.error.empty()) {
                uid = std::atoi(e.answer.c_str());
            } else {
                at = 1 - at;
            }
        }
        // A new account starts with 100 coins; the comparison at the end relies on this number.
        int64_t coins = 100;
        {
            std::lock_guard lock(ledger.mutex);
            // Entered before the first operation, so that a client without any acknowledged one is
            // still checked.
            ledger.accounts[uid].expectedCoins = coins;
        }
        // `stop` is read only between operations, so the one under way is repeated until it is
        // answered. No outcome is left open, or the expected balance could be wrong. Five turns
        // add 4 * 40 - 150 = 10 coins: 100 becomes 110, then 120.
        for (int n = 0; !stop; ++n) {
            // Mostly earns; every fifth a spend that is refused when the coins do not reach.
            const int gold = n % 5 == 4 ? -150 : 40;
            // The id and the form are made once, outside the retry loop. A resend then carries the
            // same id, and an instance can tell that the other one has already applied it; a new
            // id for each attempt would move the coins twice.
            const std::string opId = Crypto::NewGuid();
            const FormFields form = SignedEarn(uid, password, gold, opId);
            at = home;
            for (int attempt = 0;; ++attempt) {
                if (attempt == 1000) return fault("operation " + opId + " never answered");
                Envelope e = Post(*connections[size_t(at)], "earnData", form);
                if (!e.answered || e.error == "server busy, try again") {
                    // Only a missing answer moves the client to the other instance. A busy server
                    // did answer, so the same one is asked again.
                    if (!e.answered) at = 1 - at;
                    continue;
                }
                // Held until the break, so that the balance, the operation's id and the counters
                // change together.
                std::lock_guard lock(ledger.mutex);
                if (attempt > 0) ++ledger.resent;
                if (e.answer == "ok") {
                    coins += gold;
                    ledger.accounts[uid].expectedCoins = coins;
                    ledger.accounts[uid].ops.push_back(opId);
                    ++ledger.acknowledged;
                    if (at == 0) ++ledger.acknowledgedByFirst;
                    ledger.changed.notify_all();
                } else if (e.error != "not enough coins" || coins + gold >= 0) {
                    // Reached on any unexpected error, and on a refusal for lack of coins although
                    // they would have sufficed: with 260 coins a spend of 150 leaves 110 and has
                    // to succeed. `coins` can be trusted for this because all earlier operations
                    // of this account are settled.
                    ledger.faults.push_back("operation " + opId + " with " + std::to_string(coins) +
                                            " coins: " + e.error + e.answer);
                }
                break;
            }
        }
    };
    // Stopped and joined however the test ends.
    struct Clients {
        std::atomic<bool>& stop;
        std::vector<std::thread> threads;
        // Also runs when an ASSERT returns early, where destroying a thread that is not joined
        // would end the program. As the object is declared after the ledger, the flag, the lambda
        // and both instances, the threads are gone before anything they use.
        ~Clients() {
            stop = true;
            for (auto& thread : threads) thread.join();
        }
    } clients{stop, {}};
    for (int i = 0; i < kClients; ++i) clients.threads.emplace_back(client, i);

    // Each round: enough acknowledged operations overall, and some by the restarted instance.
    auto waitForRound = [&](int round) {
        std::unique_lock lock(ledger.mutex);
        return ledger.changed.wait_for(lock, 120s, [&] {
            // Round 3, for example, needs 450 acknowledged operations in all and 15 from the first
            // instance since its last start. The second condition shows that a restarted process
            // really serves again. A fault ends the wait at once, since the test has failed by
            // then.
            return (ledger.acknowledged >= round * kAcksPerRound && ledger.acknowledgedByFirst >= kAcksPerRound / 10) ||
                   !ledger.faults.empty();
        });
    };
    int restarts = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        ASSERT_TRUE(waitForRound(kill)) << "the clients stalled before kill " << kill;
        first->Kill();
        {
            std::lock_guard lock(ledger.mutex);
            // Reset only after the kill: done earlier, the old process's last answers would count
            // towards the next round.
            ledger.acknowledgedByFirst = 0;
        }
        first = StartInstance(config, firstPort);
        ASSERT_TRUE(first->Running()) << "restart " << kill << ": " << first->ErrorOutput();
        ++restarts;
    }
    // One round more than there are kills, 11 * 150 = 1650 operations, so that the last restart
    // has to prove itself too.
    ASSERT_TRUE(waitForRound(kKills + 1)) << "the clients stalled after the last restart";
    stop = true;
    // The instances are still up here, because the clients need answers to finish their last
    // operations.
    for (auto& thread : clients.threads) thread.join();
    // Emptied so that the destructor does not join the same threads again, which would throw.
    clients.threads.clear();
    first->Stop();
    second->Stop();

    // From here on the ledger is read without its mutex, as no client thread is left.
    for (const std::string& fault : ledger.faults) ADD_FAILURE() << fault;
    EXPECT_EQ(restarts, kKills);
    // Fewer entries would mean that a client never registered or that two were given the same uid.
    EXPECT_EQ(ledger.accounts.size(), size_t(kClients));
    std::cout << ledger.acknowledged << " operations acknowledged, " << ledger.resent << " of them re-sent\n";

    pqxx::connection c(db);
    {
        // Confined to this block because a pqxx connection allows one transaction object at a
        // time, and Count opens its own on the same connection.
        pqxx::nontransaction txn(c);
        for (const auto& [uid, account] : ledger.accounts) {
            auto row = txn.exec_params("SELECT coins FROM accounts WHERE uid = $1", uid);
            ASSERT_EQ(row.size(), 1u) << "account " << uid;
            // Every acknowledged operation is there once, and nothing that was refused.
            EXPECT_EQ(row[0][0].as<int64_t>(), account.expectedCoins) << "account " << uid;
            // The balance alone could hide two errors that cancel out, so each id is looked up as
            // well, and must belong to the account that sent it.
            for (const std::string& op : account.ops) {
                auto applied = txn.exec_params("SELECT uid FROM operations WHERE op_id = $1", op);
                ASSERT_EQ(applied.size(), 1u) << "operation " << op << " of account " << uid;
                EXPECT_EQ(applied[0][0].as<int64_t>(), uid) << "operation " << op;
            }
        }
    }
    // The ledger row of an earn names the operation's id as its reference, so an id found twice
    // was applied twice, whichever instances did it.
    EXPECT_EQ(Count(c,
                    "SELECT count(*) FROM (SELECT reference FROM ledger WHERE reason = 'earn' "
                    "GROUP BY reference HAVING count(*) > 1) AS twice"),
              0);
    // The reverse check: an earn in the ledger without its operation record would mean that a kill
    // separated two writes that belong together.
    EXPECT_EQ(Count(c,
                    "SELECT count(*) FROM ledger l WHERE reason = 'earn' AND NOT EXISTS "
                    "(SELECT 1 FROM operations o WHERE o.op_id = l.reference AND o.uid = l.uid)"),
              0);
    EXPECT_EQ(Count(c, "SELECT count(*) FROM accounts WHERE coins < 0 OR tickets < 0"), 0);
    // Every balance must equal the sum of its ledger rows, with coalesce giving 0 for an account
    // that has none. This runs over all accounts, including any left by a registration whose
    // answer was lost.
    EXPECT_EQ(Count(c,
                    "SELECT count(*) FROM accounts a WHERE "
                    "coins <> (SELECT coalesce(sum(coins), 0) FROM ledger l WHERE l.uid = a.uid) OR "
                    "tickets <> (SELECT coalesce(sum(tickets), 0) FROM ledger l WHERE l.uid = a.uid)"),
              0);
}

TEST_F(SharedDatabase, OperatorCommandsWorkOnItAndNoPasswordIsShown) {
    // Without a secret of their own the instances would key the passwords differently.
    CommandResult noSecret = RunCommand({BackendProgram(), "serve", "--port", "0", "--db", db, "--client-word", "W"});
    // A wrong setup exits with 2 and names the missing setting, while the failed database command
    // further down exits with 1.
    EXPECT_EQ(noSecret.exitCode, 2);
    EXPECT_NE(noSecret.err.find("serverSecret"), std::string::npos) << noSecret.err;

    auto backend = StartInstance(config, 0);
    ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
    httplib::Client client("127.0.0.1", backend->port());
    Envelope registered = Post(client, "register", {{"syncmess", BackendProcess::kClientWord}, {"password", "4242"}});
    ASSERT_EQ(registered.error, "");
    const std::string uid = registered.answer;

    // Runs as a separate process while the instance is serving, so both work on the database at
    // the same time.
    CommandResult grant = RunCommand({BackendProgram(), "grant", "--db", db, "--uid", uid, "--coins", "50"});
    EXPECT_EQ(grant.exitCode, 0) << grant.err;
    EXPECT_EQ(grant.out, "uid " + uid + ": ok\n");
    dir.Write("copy.json", R"({"slots": [1, 2]})");
    CommandResult restore = RunCommand(
        {BackendProgram(), "restore", "--db", db, "--uid", uid, "--file", (dir.path() / "copy.json").string()});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;

    // A password in --db works, and is warned about; it shows in no output, not even in errors.
    std::string withPassword = db + "&password=hunter2";
    // The test server asks for no password, so the made-up one does not stop the command from
    // working.
    CommandResult show = RunCommand({BackendProgram(), "show", "--db", withPassword, "--uid", uid});
    EXPECT_EQ(show.exitCode, 0) << show.err;
    auto data = ParseJson(show.out).value_or(Json());
    // The 100 coins of a new account plus the 50 granted.
    EXPECT_EQ(data.value("moneyOnAccount", 0), 150);
    EXPECT_EQ(data.value("syncVersion", 0), 1);
    EXPECT_NE(show.err.find("process list"), std::string::npos) << show.err;
    // This database does not exist, so the command has to print a connection error. The message
    // must name the database without repeating the whole URL, which holds the password.
    CommandResult failed =
        RunCommand({BackendProgram(), "show", "--db", server.Url("missing") + "&password=hunter2", "--uid", uid});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("missing"), std::string::npos) << failed.err;
    for (const CommandResult* result : {&show, &failed}) {
        EXPECT_EQ((result->out + result->err).find("hunter2"), std::string::npos) << result->err;
    }

    // The server sees the operator's changes at once: there is no copy of its own.
    Envelope fetched =
        Post(client, "gameServerData", {{"syncmess", BackendProcess::kClientWord}, {"uid", uid}, {"password", "4242"}});
    // The same 150 that `show` read, now from the instance that was running before the grant.
    EXPECT_EQ(ParseJson(fetched.answer).value_or(Json()).value("moneyOnAccount", 0), 150);
}

}  // namespace
}  // namespace lumen::testing
