// Grants the game has already shown as given reach the server although it was away when they
// were made: kept in the outbox file, sent again as they were first sent once the server
// answers, oldest first, and applied once by the real game server even when they arrive twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend_process.h"
#include "platform/files.h"
#include "server/account_requests.h"
#include "server/currency_requests.h"
#include "server/link_manager.h"
#include "server/record_requests.h"
#include "server/request_outbox.h"
#include "server/reward_requests.h"
#include "server_test_support.h"

namespace lumen::testing {
namespace {

namespace fs = std::filesystem;

class OutboxTest : public ServerClientTest {
protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        credentials->SetUid(7);
        credentials->SetPassword(8);
        outbox = std::make_shared<RequestOutbox>(file.string());
        outboxInstalled.emplace(outbox);
    }
    void TearDown() override {
        outboxInstalled.reset();
        ServerClientTest::TearDown();
    }
    /// The entries as the file holds them.
    std::vector<RequestOutbox::Entry> OnDisk() const {
        auto contents = RecordFromJsonText<RequestOutbox::Contents>(ReadFile(file));
        return contents ? contents->entries : std::vector<RequestOutbox::Entry>{};
    }

    TempFolder dir;
    fs::path file = dir.path() / "outbox.json";
    std::shared_ptr<RequestOutbox> outbox;
    std::optional<RequestOutbox::Installation> outboxInstalled;
    // Goes after the client has let go of its connections (TearDown), so it stops at once.
    RecordingServer server;
    std::mutex mutex;
    bool away = false;
};

TEST_F(OutboxTest, OnlyGrantsAreKeptAndTheyGoAgainAsFirstSentOldestFirst) {
    // The server is away: every request ends in 503 Service Unavailable.
    away = true;
    server.SetHandler([&](const RecordingServer::Received& received, httplib::Response& res) {
        std::lock_guard lock(mutex);
        if (away) {
            res.status = 503;
            return;
        }
        const bool record = received.path == "/api/gameServerData.php";
        res.set_content(Envelope(record ? RecordToJsonText(GameServerData{}) : "ok", ""), "application/json");
    });
    LinkManager::serverLink = server.BaseUrl();

    std::vector<std::shared_ptr<Outcome>> outcomes;
    outcomes.push_back(Track(*NewRequest<GetAchievement>(17, false, true)));
    outcomes.push_back(Track(*NewRequest<AskServerToEarn>(0, 10)));          // the coins of an ad
    outcomes.push_back(Track(*NewRequest<AskServerToEarn>(0, -5, "tale")));  // a slot bought: a spend
    outcomes.push_back(Track(*NewRequest<MakeChoice>(7)));                   // a paid option
    outcomes.push_back(Track(*NewRequest<GetAchievement>(18, true, false)));
    ASSERT_TRUE(PumpUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o->Done(); }); }));
    for (const auto& o : outcomes) EXPECT_EQ(o->fails, 1);

    const std::vector<std::string> kept = {"achievementsData.php", "earnData.php", "proposedAchievementsData.php"};
    auto links = [](const std::vector<RequestOutbox::Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.apiLink);
        return out;
    };
    EXPECT_EQ(links(outbox->Entries()), kept);
    EXPECT_EQ(links(OnDisk()), kept) << "the file holds what waits";
    const size_t sentWhileAway = server.Count();

    {
        std::lock_guard lock(mutex);
        away = false;
    }
    // Any answered request tells that the server is back.
    Resolve(NewRequest<FetchGameServer>(true));
    ASSERT_TRUE(PumpUntil([&] { return outbox->Empty() && owner.replacedServer >= 2; }));
    EXPECT_TRUE(OnDisk().empty());

    const auto requests = server.Requests();
    std::vector<std::string> after;
    for (size_t i = sentWhileAway + 1; i < requests.size(); ++i) after.push_back(requests[i].path);
    // The three grants in the order they were made, then the balances.
    EXPECT_EQ(after, (std::vector<std::string>{"/api/achievementsData.php", "/api/earnData.php",
                                               "/api/proposedAchievementsData.php", "/api/gameServerData.php"}));
    // Each exactly as first sent: the earn with its op_id and signature. The two earns went out
    // together while the server was away, in either order, so the earn is found by its op_id.
    for (size_t k = 0; k < 3; ++k) {
        const auto& again = requests[sentWhileAway + 1 + k];
        const auto sentAway = requests.begin() + std::ptrdiff_t(sentWhileAway);
        const auto first = std::find_if(requests.begin(), sentAway, [&](const RecordingServer::Received& r) {
            return r.path == again.path && FieldValue(r.form, "op_id") == FieldValue(again.form, "op_id");
        });
        ASSERT_NE(first, sentAway) << again.path << " was not sent before";
        EXPECT_EQ(OwnFields(again.form), OwnFields(first->form)) << again.path;
        EXPECT_EQ(FieldValue(again.form, "uid"), "7");
        EXPECT_EQ(FieldCount(again.form, "syncmess"), 1u);
    }
}

// The server stops while the player plays and comes back on the same address: what was earned
// meanwhile is credited, once, even when the outbox sends it a second time (a crash after the
// server applied it but before the outbox heard).
TEST_F(OutboxTest, TheRealServerAppliesAKeptGrantOnceThoughItArrivesTwice) {
    TempFolder serverData;
    BackendOptions options;
    options.port = FreeLoopbackPort();
    options.db = (serverData.path() / "backend.db").string();
    auto backend = std::make_unique<BackendProcess>(std::vector<std::string>{}, options);
    ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
    LinkManager::serverLink = backend->BaseUrl();
    const std::string uid = NewRequest<RegisterUser>(false)->SendWebRequestHttpClient();
    credentials->SetUid(std::atoi(uid.c_str()));
    ASSERT_GT(credentials->Uid(), 0) << uid;

    backend->Stop();
    auto earned = Resolve(NewRequest<GetAchievement>(17, false, true));  // its reward: 25 coins
    auto coins = Resolve(NewRequest<AskServerToEarn>(0, 2));             // a rewarded ad
    EXPECT_EQ(earned->fails, 1);
    EXPECT_EQ(coins->fails, 1);
    ASSERT_EQ(OnDisk().size(), 2u);
    const std::string snapshot = ReadFile(file);

    backend = std::make_unique<BackendProcess>(std::vector<std::string>{}, options);
    ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
    Resolve(NewRequest<FetchGameServer>(true));
    ASSERT_TRUE(PumpUntil([&] { return outbox->Empty() && owner.replacedServer >= 2; }));
    EXPECT_EQ(owner.serverData.moneyOnAccount, 100 + 25 + 2);
    EXPECT_EQ(owner.serverData.achievements, std::vector<int32_t>{17});

    // The same two once more, from the file as it was before they went.
    std::ofstream(file, std::ios::binary) << snapshot;
    auto again = std::make_shared<RequestOutbox>(file.string());
    again->Load();
    ASSERT_EQ(again->Entries().size(), 2u);
    outboxInstalled.emplace(again);
    const int fetches = owner.replacedServer;
    again->ServerAnswered();
    ASSERT_TRUE(PumpUntil([&] { return again->Empty() && owner.replacedServer > fetches; }));
    EXPECT_EQ(owner.serverData.moneyOnAccount, 100 + 25 + 2);
    EXPECT_EQ(owner.serverData.achievements, std::vector<int32_t>{17});
}

TEST_F(OutboxTest, ADamagedFileIsKeptAsideAndGrantsOfAnotherAccountAreDropped) {
    std::ofstream(file) << "{\"entries\": [";
    RequestOutbox damaged(file.string());
    damaged.Load();
    EXPECT_TRUE(damaged.Empty());
    EXPECT_TRUE(fs::exists(file.string() + ".damaged"));

    LinkManager::serverLink = server.BaseUrl();
    FormFields form;
    form.emplace_back("achivID", "5");
    outbox->Keep("achievementsData.php", "GetAchievement", 99, server.BaseUrl(), form);
    outbox->Undelivered(outbox->Entries().back().id);
    outbox->ServerAnswered();
    EXPECT_TRUE(outbox->Empty()) << "account 99 is not the one signed in";
    EXPECT_EQ(server.Count(), 0u);
}

}  // namespace
}  // namespace lumen::testing
