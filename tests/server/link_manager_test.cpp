// Server links: medians and the choice of a server, timed HEAD requests against real local
// servers, the growing time limit, the remembered link, the switch, shards; and where the
// account's credentials are kept.
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/memory_credential_store.h"
#include "platform/memory_settings_store.h"
#include "server/choose_server_view_model.h"
#include "server/link_manager.h"
#include "server/server_environment.h"
#include "server/stored_account_credentials.h"
#include "server_test_support.h"
#include "story/story_runtime.h"

namespace lumen::testing {
namespace {

using Sample = LinkManager::Sample;
// An empty sample stands for a request without a usable answer. It ranks behind any number and is
// printed as ∞.
constexpr std::nullopt_t kInf = std::nullopt;

TEST(LinkManagerChoice, MediansAndTheBestCandidate) {
    struct MedianCase {
        std::vector<Sample> samples;
        Sample median;
    };
    // std::optional orders nullopt before any value, so a plain sort would get these wrong. {40,
    // none, 60} has to be ranked 40, 60, none, which gives 60; with the missing sample first it
    // would give 40. Two missing samples out of three make the median itself missing.
    const MedianCase medians[] = {
        {{40, kInf, 60}, 60},
        {{kInf, kInf, 50}, kInf},
        {{3, 1, 2}, 2},
        {{kInf, kInf, kInf}, kInf},
    };
    for (const MedianCase& c : medians) EXPECT_EQ(LinkManager::Median(c.samples), c.median);

    EXPECT_EQ(LinkManager::BestCandidate({Sample(20), Sample(20)}), 0u);  // a tie keeps the primary
    // A server without a median loses to one that answered, even at 900 ms. If no server has one,
    // the result is nullopt and not index 0, so the caller can tell "none" from "the primary".
    EXPECT_EQ(LinkManager::BestCandidate({kInf, Sample(900)}), 1u);
    EXPECT_EQ(LinkManager::BestCandidate({Sample(30), Sample(10)}), 1u);
    EXPECT_EQ(LinkManager::BestCandidate({kInf, kInf}), std::nullopt);
    EXPECT_EQ(LinkManager::FormatSample(kInf), "∞");
    EXPECT_EQ(LinkManager::FormatSample(Sample(42)), "42");
}

// LinkManager keeps its links and its limit in static members, which outlive a test, so this
// fixture sets them up and puts them back around each one. It offers three kinds of candidate: one
// that answers, one that answers with an error and one that cannot be connected to.
class LinkManagerTest : public ServerClientTest {
protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        // The limits expected further down (4, then 5) count up from this value.
        LinkManager::timeoutSeconds = 3;
        // A 503 is a prompt answer, yet it must count as a missing sample. Otherwise a broken
        // server could win by failing quickly.
        failing.SetHandler([](const RecordingServer::Received&, httplib::Response& res) { res.status = 503; });
        // No server is started on this port, so a request to it fails at the connection and not by
        // its status.
        closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    }
    void TearDown() override {
        // These links point to servers that stop together with the fixture, so they must not reach
        // the next test.
        LinkManager::possibleServerLinks.clear();
        LinkManager::timeoutSeconds = 3;
        ServerClientTest::TearDown();
    }

    // The installation below holds this store by reference. Members are destroyed in reverse
    // order, so the store has to be declared first.
    MemorySettingsStore settings;
    LinkManager::SettingsInstallation settingsInstalled{settings};
    RecordingServer healthy;
    RecordingServer failing;
    std::string closed;
};

TEST_F(LinkManagerTest, MeasuringPicksTheServerThatAnswers) {
    LogCapture log;
    auto best = LinkManager::CheckLatency({closed, failing.BaseUrl(), healthy.BaseUrl()}, true);
    ASSERT_TRUE(best);
    EXPECT_EQ(*best, healthy.BaseUrl());
    auto requests = healthy.Requests();
    // Each candidate is asked three times, and the median of the three samples is what gets
    // compared.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "HEAD");
        EXPECT_EQ(r.path, "/api/health.php");
    }
    // An error answer does not cut the measuring short: the failing server gets its three requests
    // as well.
    EXPECT_EQ(failing.Count(), 3u);
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Latency] " + closed + " median=∞ ms, samples=[∞, ∞, ∞]"));
    // The measured time differs from run to run, so only the text in front of it is compared.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Latency] Selected " + healthy.BaseUrl() + " with latency "));

    // Without the health path the candidate itself is asked.
    LinkManager::CheckLatency({healthy.BaseUrl()}, false);
    EXPECT_EQ(healthy.Requests().back().path, "/");
}

TEST_F(LinkManagerTest, FirstChoiceWidensTheLimitUntilAServerAnswers) {
    LinkManager::possibleServerLinks = {closed, failing.BaseUrl()};
    LogCapture log;
    // A round in which no candidate answers returns false and adds one second to the limit for the
    // next round: 3 becomes 4, then 5.
    EXPECT_FALSE(LinkManager::InitializeLinks());
    EXPECT_EQ(LinkManager::timeoutSeconds, 4);
    EXPECT_FALSE(LinkManager::InitializeLinks());
    EXPECT_EQ(LinkManager::timeoutSeconds, 5);
    // The two spaces are intended: the name of the chosen server is empty when there is none.
    EXPECT_TRUE(log.Has(LogLevel::Info, "[Latency] Selected  with latency ∞"));
    EXPECT_TRUE(LinkManager::serverLink.empty());

    LinkManager::possibleServerLinks = {closed, healthy.BaseUrl()};
    EXPECT_TRUE(LinkManager::InitializeLinks());
    EXPECT_EQ(LinkManager::serverLink, healthy.BaseUrl());
    // A success sets the limit to 1. It neither keeps the 5 reached above nor returns to the 3 of
    // the fixture.
    EXPECT_EQ(LinkManager::timeoutSeconds, 1);

    // The same from a routine: measured on a worker, taken on the main thread.
    LinkManager::serverLink.clear();
    LinkManager::possibleServerLinks = {failing.BaseUrl(), healthy.BaseUrl()};
    auto measuring = LinkManager::MeasureInBackground();
    ASSERT_TRUE(PumpUntil([&] { return measuring.Ready(); }));
    // A finished measurement changes nothing by itself. The link is set only once its result is
    // handed to ApplyFirstChoice.
    EXPECT_TRUE(LinkManager::serverLink.empty());
    EXPECT_TRUE(LinkManager::ApplyFirstChoice(measuring.Result()));
    EXPECT_EQ(LinkManager::serverLink, healthy.BaseUrl());
}

TEST_F(LinkManagerTest, TheChosenLinkIsRememberedAndForgotten) {
    EXPECT_FALSE(LinkManager::RecoverLinks());
    LinkManager::serverLink = "https://one.example";
    LinkManager::SaveLinks();
    EXPECT_EQ(settings.GetString("SERVER_LINK_v2"), "https://one.example");
    // With the copy in memory cleared, the link can only come back from the settings.
    LinkManager::serverLink.clear();
    EXPECT_TRUE(LinkManager::RecoverLinks());
    EXPECT_EQ(LinkManager::serverLink, "https://one.example");
    LinkManager::DeleteLinks();
    EXPECT_FALSE(settings.HasKey("SERVER_LINK_v2"));
    EXPECT_FALSE(LinkManager::RecoverLinks());
}

TEST_F(LinkManagerTest, ARememberedLinkThatIsNoServerAddressCountsAsNone) {
    // A number under the key, as a damaged or foreign settings file leaves it.
    settings.SetInt("SERVER_LINK_v2", 42);
    LogCapture log;
    EXPECT_FALSE(LinkManager::RecoverLinks());
    EXPECT_TRUE(LinkManager::serverLink.empty());
    EXPECT_TRUE(
        log.Has(LogLevel::Warning, "[Latency] The remembered server link is not a server address; measuring again"));

    struct LinkCase {
        const char* link;
        bool usable;
    };
    // Usable is http or https in either letter case, a host name or a bracketed IPv6 address, an
    // optional port from 1 to 65535 and an optional path without a closing slash. A query, a
    // fragment, a user name or white space rules a link out. Port 65536 is one past the largest
    // 16-bit number, and a colon without digits is refused too.
    const LinkCase links[] = {
        {"http://127.0.0.1:8080", true},
        {"https://one.example", true},
        {"HTTPS://One.Example:443/game", true},
        {"http://[::1]:8080", true},
        {"http://lumen-host_2.example/api/v2", true},
        {"", false},
        {"42", false},
        {"one.example", false},
        {"ftp://one.example", false},
        {"http://", false},
        {"http:///path", false},
        {"https://one.example/", false},  // request paths are appended
        {"https://one.example?x=1", false},
        {"https://one.example/a#b", false},
        {"https://user:pw@one.example", false},
        {"https://one.example:0", false},
        {"https://one.example:65536", false},
        {"https://one.example:", false},
        {"https://one.example:80x", false},
        {"https://one example", false},
        {"https://one.example/a b", false},
        {"https://one.example\n", false},
        {"http://[::1", false},
        {"http://[]:80", false},
        {"http://[::1]80", false},
        {"https://-one.example", false},
    };
    for (const LinkCase& c : links) {
        EXPECT_EQ(LinkManager::IsUsableLink(c.link), c.usable) << c.link;
        // The same text also goes through the settings, so the check and the recovery cannot drift
        // apart. Each pass overwrites the link of the pass before.
        settings.SetString("SERVER_LINK_v2", c.link);
        EXPECT_EQ(LinkManager::RecoverLinks(), c.usable) << c.link;
    }
}

TEST_F(LinkManagerTest, SwitchingServersForgetsTheAccountEvenForTheSameServer) {
    LinkManager::possibleServerLinks = {"https://primary.example", "https://global.example"};
    // The second pass selects the server already in use. The account must be forgotten then too,
    // so the credentials are filled in again first.
    for (int id : {1, 1}) {
        credentials->SetUid(5);
        credentials->SetPassword(55);
        // Without this the second pass would count 2 deletes and 2 removals.
        owner.ResetCounters();
        LinkManager::SetLinkByID(id);
        // The id is a zero-based index into possibleServerLinks, so 1 is the second link.
        EXPECT_EQ(LinkManager::serverLink, "https://global.example");
        EXPECT_EQ(settings.GetString("SERVER_LINK_v2"), "https://global.example");
        // -1 is the value for "no account".
        EXPECT_EQ(credentials->Uid(), -1);
        EXPECT_EQ(credentials->Password(), -1);
        EXPECT_EQ(owner.localDeletes, 1);
        EXPECT_EQ(owner.removals, 1);
    }
}

TEST_F(LinkManagerTest, ShardLettersAndIds) {
    LinkManager::possibleServerLinks = {"https://primary.example", "https://global.example"};
    struct Case {
        std::string link;
        std::string shard;
    };
    // The letter follows from the position of the link in the list: the first gives b, the second
    // g. A link that is not listed, the empty one included, gives r.
    const Case cases[] = {
        {"https://primary.example", "b"}, {"https://global.example", "g"}, {"https://other.example", "r"}, {"", "r"}};
    for (const Case& c : cases) {
        LinkManager::serverLink = c.link;
        EXPECT_EQ(LinkManager::GetServerShard(), c.shard);
        // The id is the letter with a 1 behind it, for example "b1".
        EXPECT_EQ(LinkManager::GetServerID(), c.shard + "1");
    }
    LinkManager::serverLink = "https://x";
    EXPECT_EQ(LinkManager::assetsLink(), "https://x/assets");
}

TEST_F(LinkManagerTest, TheServerPanelShowsPingsAndSwitches) {
    LinkManager::possibleServerLinks = {healthy.BaseUrl(), failing.BaseUrl()};
    LinkManager::serverLink = healthy.BaseUrl();
    // The translator puts its key in angle brackets, so the expected text shows which parts went
    // through translation and which, like the numbers, did not.
    ChooseServerViewModel panel({"Primary", "Global"}, [](const std::string& key) { return "<" + key + ">"; });
    panel.Start();
    panel.Update(1);
    EXPECT_NE(panel.chooseServerView.descriptionText.find("<Primary> - ∞ ms\n"), std::string::npos);
    // A ping that has not come back yet is above this bound, while a failed one (9999) is below
    // it. The wait therefore ends when both servers have a result, good or bad.
    ASSERT_TRUE(PumpUntil([&] { return panel.pingToServers[0] < 1e9f && panel.pingToServers[1] < 1e9f; }));
    EXPECT_LT(panel.pingToServers[0], ChooseServerViewModel::kFailedPing);
    EXPECT_EQ(panel.pingToServers[1], ChooseServerViewModel::kFailedPing);

    panel.Update(2);
    // The ping is cut to whole milliseconds, so 0.8 would read 0. The 9999 is kFailedPing, shown
    // like an ordinary number.
    std::string expected = "<Текущий сервер:> <Primary>\n\n<Статус:>\n<Primary> - " +
                           std::to_string(int64_t(panel.pingToServers[0])) + " ms\n<Global> - 9999 ms\n\n" +
                           "<Внимание. Смена сервера может привести к потере прогресса.>";
    EXPECT_EQ(panel.chooseServerView.descriptionText, expected);
    ASSERT_EQ(panel.chooseServerView.serverButtons.size(), 2u);
    // The button of the server in use is inactive, so the panel offers only a real change.
    EXPECT_FALSE(panel.chooseServerView.serverButtons[0].active);
    EXPECT_TRUE(panel.chooseServerView.serverButtons[1].active);
    EXPECT_EQ(panel.chooseServerView.serverButtons[1].label, "<Подключится к> <Global>");

    // The count is taken before the Update, so that a growing count proves a new round of pings.
    size_t asked = healthy.Count();
    panel.Update(250);
    ASSERT_TRUE(PumpUntil([&] { return healthy.Count() > asked; }));

    // Choosing in the panel also removes the account, as SetLinkByID does.
    panel.SelectServer(1);
    EXPECT_EQ(LinkManager::serverLink, failing.BaseUrl());
    EXPECT_EQ(owner.removals, 1);
    EXPECT_EQ(panel.CurrentServerName(), "Global");
    // A link outside the list has no name, so the link itself is shown.
    LinkManager::serverLink = "https://elsewhere.example";
    EXPECT_EQ(panel.CurrentServerName(), "https://elsewhere.example");
}

TEST_F(LinkManagerTest, TheProgramInstallsEverythingInOneCall) {
    MemoryCredentialStore secrets;
    std::vector<std::string> opened;
    ServerEnvironment::ProgramServices services;
    services.http = http;
    services.configuration.syncMess = "Cfg1";
    services.configuration.possibleServerLinks = {healthy.BaseUrl(), failing.BaseUrl()};
    services.settings = &settings;
    services.credentials = &secrets;
    services.openUrl = [&](const std::string& url) { opened.push_back(url); };
    ServerEnvironment::Program program(services);

    EXPECT_EQ(ServerEnvironment::ClientWord(), "Cfg1");
    EXPECT_EQ(LinkManager::possibleServerLinks, services.configuration.possibleServerLinks);
    AccountCredentials::Current().SetUid(8);
    AccountCredentials::Current().SetPassword(88);
    EXPECT_EQ(settings.GetInt("uid"), 8);
    EXPECT_EQ(secrets.Get("password"), "88");
    LinkManager::OpenLinkExternal("https://page");
    EXPECT_EQ(opened, std::vector<std::string>{"https://page"});
    EXPECT_NE(StoryRuntime::Server(), nullptr);

    // Reports go to the server's log endpoint.
    LinkManager::serverLink = healthy.BaseUrl();
    LogsManager::SendLog(LogType::AD_CLICKED);
    // Exactly one request also shows that installing the program sent nothing to this server on
    // its own.
    ASSERT_TRUE(PumpUntil([&] { return healthy.Count() == 1; }));
    EXPECT_EQ(healthy.Requests()[0].path, "/api/log.php");
}

TEST_F(LinkManagerTest, WhatTheProgramInstalledGoesWithIt) {
    MemoryCredentialStore secrets;
    // This store is separate from the fixture's, so that the end of the test can tell which of the
    // two a saved link went to.
    MemorySettingsStore programSettings;
    ServerEnvironment::ProgramServices services;
    services.http = std::make_shared<CountingHttpClient>(curl);
    services.configuration.syncMess = "Cfg2";
    services.settings = &programSettings;
    services.credentials = &secrets;
    int opened = 0;
    services.openUrl = [&](const std::string&) { ++opened; };
    // The optional allows the program to be destroyed in the middle of the test, while the
    // services it was given still exist.
    std::optional<ServerEnvironment::Program> program(std::in_place, services);
    ASSERT_EQ(ServerEnvironment::ClientWord(), "Cfg2");
    ASSERT_NE(StoryRuntime::Server(), nullptr);
    program.reset();

    // The fixture's own pieces are in use again; the program's are gone.
    EXPECT_EQ(ServerEnvironment::ClientWord(), kClientWord);
    // The program had a client of its own, so this comparison fails if that one stays installed.
    EXPECT_EQ(ServerEnvironment::Http(), http);
    EXPECT_EQ(&AccountCredentials::Current(), credentials.get());
    EXPECT_EQ(StoryRuntime::Server(), nullptr);
    LinkManager::OpenLinkExternal("https://page");
    EXPECT_EQ(opened, 0);
    LinkManager::serverLink = "https://one.example";
    LinkManager::SaveLinks();
    EXPECT_EQ(settings.GetString(LinkManager::SERVER_KEY), "https://one.example");
    EXPECT_FALSE(programSettings.HasKey(LinkManager::SERVER_KEY));
    LogsManager::SendLog(LogType::AD_CLICKED);
    EXPECT_EQ(http->InFlight(), 0) << "no transport, no report";
}

TEST(StoredAccountCredentials, KeepsTheNumberInSettingsAndThePasswordAsASecret) {
    MemorySettingsStore settings;
    MemoryCredentialStore secrets;
    StoredAccountCredentials credentials(settings, secrets);
    EXPECT_EQ(credentials.Uid(), -1);
    EXPECT_EQ(credentials.Password(), -1);
    credentials.SetUid(17);
    credentials.SetPassword(4321);
    EXPECT_EQ(settings.GetInt("uid"), 17);
    // The password must not appear in the settings, where it would be stored as an ordinary value.
    EXPECT_FALSE(settings.HasKey("password"));
    EXPECT_EQ(secrets.Get("password"), "4321");
    EXPECT_EQ(credentials.Password(), 4321);
    credentials.Reset();
    EXPECT_EQ(settings.GetInt("uid"), -1);
    EXPECT_EQ(secrets.Get("password"), std::nullopt);
    EXPECT_EQ(credentials.Password(), -1);
    ASSERT_TRUE(secrets.Set("password", "garbage"));
    // A secret that is not a number reads as -1, like a missing one, and not as 0, which could
    // pass for a password.
    EXPECT_EQ(credentials.Password(), -1);
}

}  // namespace
}  // namespace lumen::testing
