// The remote event log's transport (log.php and its four fields) and the sign-in components
// (deep links, the pages they open, Sign in with Apple where there is one).
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "server/link_manager.h"
#include "server/o_auth.h"
#include "server/server_log_transport.h"
#include "server_test_support.h"
#include "state/time_text.h"

namespace lumen::testing {
namespace {

class LogAndSignInTest : public ServerClientTest {
protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        LinkManager::serverLink = server.BaseUrl();
        // Reports are sent only while a transport is installed. This one posts them to the server
        // that serverLink names.
        logInstalled.emplace(std::make_shared<ServerLogTransport>());
    }

    RecordingServer server;
};

TEST_F(LogAndSignInTest, AReportCarriesItsFourFieldsOnly) {
    // 2024-05-17 08:03:09 UTC
    TimeText::PinnedClock pinned(TimeText::Pin([] { return TimeText::Clock::from_time_t(1715932989); }));
    // This report is made before the account number is set and before the queue is pumped. It must
    // still carry -1, so the fields are fixed when SendLog is called and not when the request goes
    // out.
    LogsManager::SendLog(LogType::AD_VIEWED);
    Json data = Json::object();
    data["storyTag"] = "Tale";
    data["slot_id"] = 2;
    data["session_time"] = 1.5;
    credentials->SetUid(33);
    LogsManager::SendLog(LogType::SLOT_CREATED, data);
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 2; }));

    // Both are under way at once: put them back in the order they were sent.
    auto requests = server.Requests();
    if (FieldValue(requests[0].form, "type") != "108") std::swap(requests[0], requests[1]);
    EXPECT_EQ(requests[0].path, "/api/log.php");
    // The whole form is compared, so an additional field such as a password would fail the test.
    // The time is the pinned one in UTC, and a report without data sends an empty object.
    FormFields expected = {{"uid", "-1"}, {"timestamp", "2024_05_17_08_03_09"}, {"type", "108"}, {"data", "{}"}};
    EXPECT_EQ(requests[0].form, expected);
    EXPECT_EQ(FieldValue(requests[1].form, "uid"), "33");
    EXPECT_EQ(FieldValue(requests[1].form, "type"), "116");
    // The keys keep the order in which they were added; sorted by name, session_time would come
    // first.
    EXPECT_EQ(FieldValue(requests[1].form, "data"), R"({"storyTag":"Tale","slot_id":2,"session_time":1.5})");
}

TEST_F(LogAndSignInTest, AScriptTextThatIsNotUtf8IsStillReported) {
    // A once-option's text from a downloaded script, with a stray byte in it.
    Json data = Json::object();
    // The byte 0xff never occurs in valid UTF-8. The space after it matters as well: it ends the
    // hex escape, which would otherwise take in the d of "door".
    data["choice"] = std::string("Open\xff door");
    LogsManager::SendLog(LogType::SLOT_CREATED, data);
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1; }));
    // The stray byte arrives as U+FFFD, the replacement character (ef bf bd in UTF-8), and the
    // text around it is unchanged.
    EXPECT_EQ(FieldValue(server.Requests()[0].form, "data"), "{\"choice\":\"Open\xef\xbf\xbd door\"}");
}

TEST_F(LogAndSignInTest, ARejectedReportOnlyLeavesALogLine) {
    server.SetHandler([](const RecordingServer::Received&, httplib::Response& res) { res.status = 500; });
    LogCapture log;
    LogsManager::SendLog(LogType::AD_CLICKED);
    ASSERT_TRUE(PumpExchanges(1));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "POST request failed: "));
    // A lost report is not counted as a connection error, unlike a failure the player has to hear
    // about.
    EXPECT_EQ(owner.connectionErrorsCount, 0);

    // No owner, no report.
    ownerInstalled.Release();
    LogsManager::SendLog(LogType::AD_CLICKED);
    // The wait gives a report sent by mistake time to arrive. The count of 1 is the rejected
    // report from above.
    queue.WaitAndRun(50);
    EXPECT_EQ(server.Count(), 1u);
}

TEST_F(LogAndSignInTest, DeepLinkQueriesAreRead) {
    // Percent escapes are decoded (%2B to a plus sign, %20 to a space), the first of two equal
    // names wins, and the part from # on is left out.
    auto query = DeepLinks::QueryParameters("lumen://oauth?id=a%2Bb%20c&type=vk&id=second#part");
    EXPECT_EQ(query["id"], "a+b c");
    EXPECT_EQ(query["type"], "vk");
    EXPECT_TRUE(DeepLinks::QueryParameters("lumen://oauth").empty());
    // A name without an equals sign is kept, with an empty value.
    EXPECT_EQ(DeepLinks::QueryParameters("x://y?flag")["flag"], "");
}

TEST_F(LogAndSignInTest, OnlyTheMatchingKindLinksItsIdentity) {
    OAuth vk(loginType::VK);
    OAuth gplay(loginType::GPLAY);
    LogCapture log;
    vk.HandleDeepLink("lumen://oauth?id=G1&type=gplay");
    vk.HandleDeepLink("lumen://oauth");
    vk.HandleDeepLink("");
    gplay.HandleDeepLink("lumen://oauth?id=V1&type=vk");
    EXPECT_TRUE(log.Has(LogLevel::Info, "User ID: G1"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "User ID: "));
    // Four calls leave three lines: G1, V1 and one empty id. An id is logged even when its kind
    // does not match, so a line here does not mean that the identity was linked.
    EXPECT_EQ(log.Count(LogLevel::Info), 3u);
    queue.WaitAndRun(50);
    EXPECT_EQ(server.Count(), 0u);
    EXPECT_EQ(owner.profilePrivate.vk_id, "");

    // The same two ids, now each given to the component of its own kind, are stored in the profile
    // and sent to the server.
    vk.HandleDeepLink("lumen://oauth?id=V1&type=vk");
    gplay.HandleDeepLink("lumen://oauth?id=G1&type=gplay");
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 2; }));
    EXPECT_EQ(owner.profilePrivate.vk_id, "V1");
    EXPECT_EQ(owner.profilePrivate.gp_id, "G1");
    // Both are under way at once, so they may arrive in either order.
    auto requests = server.Requests();
    if (requests[0].path != "/api/addVkLogin.php") std::swap(requests[0], requests[1]);
    EXPECT_EQ(requests[0].path, "/api/addVkLogin.php");
    EXPECT_EQ(FieldValue(requests[0].form, "vk_id"), "V1");
    EXPECT_EQ(requests[1].path, "/api/addGplayLogin.php");
    EXPECT_EQ(FieldValue(requests[1].form, "gp_id"), "G1");
}

TEST_F(LogAndSignInTest, ComponentsListenOnlyWhileEnabled) {
    OAuth vk(loginType::VK);
    vk.OnEnable();
    // Enabling twice must register one listener only. With two, V2 would be sent twice, or the
    // single OnDisable would leave one behind to take V3.
    vk.OnEnable();
    DeepLinks::Activated().Raise("lumen://oauth?id=V2&type=vk");
    vk.OnDisable();
    DeepLinks::Activated().Raise("lumen://oauth?id=V3&type=vk");
    ASSERT_TRUE(PumpUntil([&] { return server.Count() >= 1; }));
    // The wait above ends at the first request, so this gives a second one time to show up before
    // the exact count.
    queue.WaitAndRun(50);
    EXPECT_EQ(server.Count(), 1u);
    EXPECT_EQ(owner.profilePrivate.vk_id, "V2");
}

TEST_F(LogAndSignInTest, StartingSignInOpensTheServersPage) {
    std::vector<std::string> opened;
    LinkManager::UrlOpenerInstallation opener(
        std::make_shared<LinkManager::UrlOpener>([&](const std::string& url) { opened.push_back(url); }));
    OAuth(loginType::VK).StartOAuth();
    OAuth(loginType::GPLAY).StartOAuth();
    // Apple has no page to open, which is why only two addresses are expected.
    OAuth(loginType::APPLE).StartOAuth();
    EXPECT_EQ(opened, (std::vector<std::string>{server.BaseUrl() + "/login/vkauth.html",
                                                server.BaseUrl() + "/login/gplayauth.html"}));
}

// Calls back before SignIn returns, so a test can check the outcome of a failure without pumping
// the queue.
class FakeAppleSignIn : public AppleSignIn {
public:
    void SignIn(std::function<void(const std::string&)> onSuccess,
                std::function<void(const std::string&)> onFailure) override {
        if (fail)
            onFailure("cancelled");
        else
            onSuccess("001.apple");
    }
    bool fail = false;
};

TEST_F(LogAndSignInTest, SignInWithAppleWhereThePlatformHasIt) {
    // Without a platform object both calls do nothing: no crash and no request.
    AppleOAuth unsupported(loginType::APPLE, nullptr);
    unsupported.Start();
    unsupported.StartOAuth();
    queue.WaitAndRun(30);
    EXPECT_EQ(server.Count(), 0u);

    auto platform = std::make_shared<FakeAppleSignIn>();
    AppleOAuth apple(loginType::APPLE, platform);
    apple.Start();
    // The component shares this object, so the flag can be changed between two attempts.
    platform->fail = true;
    LogCapture log;
    apple.StartOAuth();
    EXPECT_TRUE(log.Has(LogLevel::Error, "Sign in with Apple failed cancelled"));
    platform->fail = false;
    apple.StartOAuth();
    // The count of exactly one shows that the cancelled attempt sent nothing.
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1; }));
    EXPECT_EQ(owner.profilePrivate.apple_id, "001.apple");
    EXPECT_EQ(server.Requests()[0].path, "/api/addAppleLogin.php");
    EXPECT_EQ(FieldValue(server.Requests()[0].form, "apple_id"), "001.apple");
}

}  // namespace
}  // namespace lumen::testing
