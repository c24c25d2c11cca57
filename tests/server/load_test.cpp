// Many clients at once: 200 accounts each earn and spend in turn (with some answers replayed),
// a fixed number of operations each. Afterwards every balance equals the sum of the operations
// applied to it and no operation id was applied twice.
#include <random>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "backend_process.h"
#include "server/account_requests.h"
#include "server/currency_requests.h"
#include "server/link_manager.h"
#include "server/record_requests.h"
#include "server/server_environment.h"
#include "server_test_support.h"

namespace lumen::testing {
namespace {

constexpr int kClients = 200;
constexpr int kOperationsPerClient = 12;

struct Client {
    std::shared_ptr<MemoryAccountCredentials> credentials = std::make_shared<MemoryAccountCredentials>();
    std::mt19937 random;
    int64_t coins = 100;
    int64_t tickets = 3;
    int operations = 0;
    int applied = 0;
    bool finished = false;
    std::string unexpected;  // a failure that was not a refused spend
    std::optional<GameServerData> server;
};

class LoadTest : public ServerClientTest {
protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
        LinkManager::serverLink = backend.BaseUrl();
        // Enough connections for every client at once.
        CurlHttpClient::Options options;
        options.maxConnectionsPerHost = kClients;
        curl = std::make_shared<CurlHttpClient>(queue, options);
        http = std::make_shared<CountingHttpClient>(curl);
        environment.emplace(http, kClientWord);
    }
    void TearDown() override {
        ServerClientTest::TearDown();
        backend.Stop();
    }

    /// Sends the client's next operation; the answer sends the one after.
    void Next(Client& client) {
        if (client.operations == kOperationsPerClient) {
            client.finished = true;
            return;
        }
        bool spend = client.operations % 3 == 2;
        int32_t gold = spend ? -int32_t(client.random() % 80 + 1) : int32_t(client.random() % 25 + 1);
        int32_t ticket = spend ? -int32_t(client.random() % 3) : int32_t(client.random() % 2);
        bool replay = client.random() % 4 == 0;
        // A request takes the credentials in use when it is made.
        auto request = [&] {
            AccountCredentials::Installation as(client.credentials);
            return NewRequest<AskServerToEarn>(ticket, gold);
        }();
        std::weak_ptr<AskServerToEarn> weak = request;
        request->OnSuccess([this, &client, gold, ticket, replay, weak](const std::string&) {
            client.coins += gold;
            client.tickets += ticket;
            ++client.applied;
            if (auto applied = weak.lock(); applied && replay) Replay(applied->form);
        });
        request->OnFail([&client](const std::string& text) {
            if (text != "not enough coins" && text != "not enough tickets") client.unexpected = text;
        });
        request->OnResolved([this, &client](const std::string&) {
            ++client.operations;
            Next(client);
        });
    }

    /// The applied request's body once more: the same answer, nothing applied.
    void Replay(const FormFields& form) {
        HttpRequest again;
        again.method = HttpMethod::Post;
        again.url = backend.BaseUrl() + "/api/earnData.php";
        again.form = form;
        again.timeout = std::chrono::seconds(15);
        ++replaysSent;
        curl->Send(std::move(again), [this](HttpResponse response) {
            if (response.body == Envelope("ok", "")) ++replaysAnswered;
        });
    }

    int64_t Query(sqlite3* db, const char* sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        int64_t value = -1;
        if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

    // A worker per connection, as many as there are clients.
    BackendProcess backend{{"--threads", "256"}, BackendOptions{.openEarns = true}};
    std::vector<Client> clients = std::vector<Client>(kClients);
    int replaysSent = 0;
    int replaysAnswered = 0;
};

TEST_F(LoadTest, EveryBalanceIsTheSumOfItsOperationsAppliedOnce) {
    // Every client registers at once, then plays its operations.
    int registered = 0;
    for (int i = 0; i < kClients; ++i) {
        Client& client = clients[size_t(i)];
        client.random.seed(uint32_t(1000 + i));
        AccountCredentials::Installation as(client.credentials);
        NewRequest<RegisterUser>(true)->OnSuccess([this, &client, &registered](const std::string& answer) {
            client.credentials->SetUid(std::atoi(answer.c_str()));
            ++registered;
            Next(client);
        });
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const Client& c : clients) {
                if (!c.finished) return false;
            }
            return replaysAnswered == replaysSent;
        },
        std::chrono::seconds(240)));
    EXPECT_EQ(registered, kClients);
    EXPECT_GT(replaysSent, 0);
    EXPECT_EQ(replaysAnswered, replaysSent);

    int fetched = 0;
    for (Client& client : clients) {
        EXPECT_EQ(client.unexpected, "");
        AccountCredentials::Installation as(client.credentials);
        NewRequest<FetchGameServer>(true)->OnSuccess([&client, &fetched](const std::string& answer) {
            client.server = RecordFromJsonText<GameServerData>(answer);
            ++fetched;
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return fetched == kClients; }, std::chrono::seconds(60)));
    int64_t appliedInAll = 0;
    for (const Client& client : clients) {
        ASSERT_TRUE(client.server);
        EXPECT_EQ(client.server->moneyOnAccount, client.coins);
        EXPECT_EQ(client.server->ticketsOnAccount, client.tickets);
        EXPECT_GE(client.server->moneyOnAccount, 0);
        EXPECT_GE(client.server->ticketsOnAccount, 0);
        appliedInAll += client.applied;
    }

    // The server's own ledger agrees: one entry per applied operation id, and balances that
    // are the sums of their entries.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backend.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM ledger WHERE reason = 'earn'"), appliedInAll);
    EXPECT_EQ(Query(db, "SELECT COUNT(DISTINCT reference) FROM ledger WHERE reason = 'earn'"), appliedInAll);
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM operations"), appliedInAll);
    EXPECT_EQ(Query(db,
                    "SELECT COUNT(*) FROM accounts a WHERE a.coins != (SELECT SUM(coins) FROM ledger l WHERE l.uid = "
                    "a.uid) OR a.tickets != (SELECT SUM(tickets) FROM ledger l WHERE l.uid = a.uid)"),
              0);
    sqlite3_close(db);
}

}  // namespace
}  // namespace lumen::testing
