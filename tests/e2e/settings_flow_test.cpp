// The settings end to end in a real window (tests/e2e/data/settings-flow.script): the language
// switched to German and back, German texts in the menu, the story and the in-story menu, and
// the VK sign-in through the game server's page, with this test in the browser's part: it
// fetches the page as the player's browser would and runs `lumen --open-url` with the return
// link, which the running program takes over its socket. The identity belongs to another
// account, so the program switches to it; the same link a second time is refused on screen.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "platform/curl/curl_http_client.h"
#include "platform/http_client.h"
#include "platform/main_thread_queue.h"
#include "storage/sqlite_storage.h"

namespace lumen::e2e {
namespace {
using lumen::testing::CommandResult;
using lumen::testing::RunCommand;

class SettingsFlowTest : public ProgramRunTest {
protected:
    /// The page's return link for `user`, as a browser would follow it.
    std::string SignInLink(const std::string& user) {
        MainThreadQueue queue;
        CurlHttpClient curl(queue);
        HttpRequest request;
        request.url = backend->BaseUrl() + "/login/vkauth.html?user=" + UrlEncode(user);
        return lumen::testing::SignInReturnLink(curl.SendBlocking(request).body);
    }
    std::string Language() const {
        return ParseJson(ReadFile(player / "settings.json")).value_or(Json::object()).value("language", "");
    }
    CommandResult OpenUrl(const std::string& link) {
        return RunCommand({std::string(LUMEN_BIN_DIR) + "/lumen", "--data-dir", player.string(), "--open-url", link});
    }
};

/// Until `done` holds, at most `limit`; false at once when the program has ended.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit, const std::atomic<bool>& ended) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        if (ended) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

TEST_F(SettingsFlowTest, GermanAndBackThenAVkSignInSwitchesToTheIdentitysAccount) {
    // The account the identity "alice" already belongs to, with coins to tell it apart.
    int64_t accountB = -1;
    {
        auto storage = backend::SqliteStorage::Open((backendDir.path() / "backend.db").string());
        storage->Transact(backend::TransactionMode::Write, [&](backend::StorageSession& s) {
            backend::NewAccount account;
            account.profilePrivate = R"({"vk_id":"alice"})";
            account.createdAt = "2026-12-01T10:00:00Z";
            accountB = s.CreateAccount(account);
            s.BindIdentity("vk", "alice", accountB);
            return s.ApplyBalanceChange(accountB, {777, 3, "grant", "operator"});
        });
    }
    ASSERT_GT(accountB, 0);
    std::string script = ReadFile(fs::path(LUMEN_TEST_DATA_DIR) / "settings-flow.script");
    for (size_t at; (at = script.find("@UID_B@")) != std::string::npos;) {
        script.replace(at, 7, std::to_string(accountB));
    }
    const fs::path scriptFile = data.path() / "settings-flow.script";
    {
        std::ofstream out(scriptFile);
        out << script;
    }

    CommandResult run;
    std::atomic<bool> ended = false;
    std::thread program([&] {
        run = Play(scriptFile);
        ended = true;
    });
    // The browser's part, once the player has gone to German and back.
    bool german = WaitFor([&] { return Language() == "de"; }, std::chrono::seconds(150), ended);
    bool back = german && WaitFor([&] { return Language() == "ru"; }, std::chrono::seconds(150), ended);
    const int32_t uidA = Uid();
    std::string link;
    CommandResult handed, again;
    if (back) {
        link = SignInLink("alice");
        handed = OpenUrl(link);
        if (WaitFor([&] { return Uid() == accountB; }, std::chrono::seconds(60), ended)) again = OpenUrl(link);
    }
    program.join();
    ASSERT_TRUE(german && back) << run.out << "\n" << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(link.rfind("lumen://oauth?id=", 0), 0u) << link;
    EXPECT_EQ(handed.exitCode, 0) << handed.out << handed.err;
    EXPECT_NE(handed.out.find("went to the running program"), std::string::npos) << handed.out;
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;

    // The program speaks for the identity's account now; the one it had stays as it was.
    EXPECT_NE(uidA, accountB);
    EXPECT_EQ(Uid(), accountB);
    EXPECT_EQ(ServerData(int32_t(accountB)).value("moneyOnAccount", -1), 777);
    EXPECT_EQ(ServerData(uidA).value("moneyOnAccount", -1), 100);
    EXPECT_NE((run.out + run.err).find("sign-in: refused by the server: sign-in already used"), std::string::npos)
        << run.err;
    EXPECT_EQ(Language(), "ru");

    CompareWithReferences({"settings", "story-menu"});
}

}  // namespace
}  // namespace lumen::e2e
