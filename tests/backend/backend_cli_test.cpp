// The lumen-backend command line: help, the config file, refusing to start without a client
// word, and the operator commands grant and show on the database a server wrote.
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "backend_process.h"
#include "platform/http_client.h"
#include "platform/json_record.h"

namespace lumen::testing {
namespace {

/// Registers an account through the running server; returns its uid.
int Register(const BackendProcess& backend, int password, const std::string& word = BackendProcess::kClientWord) {
    httplib::Client client("127.0.0.1", backend.port());
    FormFields form = {{"syncmess", word}, {"uid", "-1"}, {"password", std::to_string(password)}};
    auto res = client.Post("/api/register.php", EncodeForm(form), "application/x-www-form-urlencoded");
    if (!res) return -1;
    auto json = ParseJson(res->body);
    return json ? std::atoi(json->value("answer", "").c_str()) : -1;
}

TEST(BackendCli, HelpNamesEveryCommandAndOption) {
    CommandResult top = RunCommand({BackendProgram(), "--help"});
    EXPECT_EQ(top.exitCode, 0);
    for (const char* word : {"serve", "grant", "show"}) EXPECT_NE(top.out.find(word), std::string::npos) << word;
    CommandResult serve = RunCommand({BackendProgram(), "serve", "--help"});
    EXPECT_EQ(serve.exitCode, 0);
    for (const char* option : {"--port", "--db", "--content", "--client-word", "--config", "--host"}) {
        EXPECT_NE(serve.out.find(option), std::string::npos) << option;
    }
    CommandResult grant = RunCommand({BackendProgram(), "grant", "--help"});
    for (const char* option : {"--uid", "--coins", "--tickets", "--daily-day"}) {
        EXPECT_NE(grant.out.find(option), std::string::npos) << option;
    }
}

TEST(BackendCli, ServeRefusesToStartWithoutAClientWord) {
    TempFolder dir;
    CommandResult result = RunCommand({BackendProgram(), "serve", "--port", "0", "--db", (dir.path() / "db").string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("client word"), std::string::npos);
}

TEST(BackendCli, ConfigFileGivesTheSettingsAndTheCommandLineWins) {
    TempFolder dir;
    dir.Write("conf/backend.json", R"({"clientWord": "CfgW", "db": "data.db", "content": "content",
                                       "serverSecret": "s", "port": 1})");
    dir.Write("conf/content/release/lumenhall/menu.json", "menu");
    BackendOptions options;
    options.ownArguments = false;
    BackendProcess backend({"--config", (dir.path() / "conf/backend.json").string(), "--port", "0", "--db",
                            (dir.path() / "cli.db").string()},
                           options);
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    // The word comes from the file; the port and the database from the command line.
    EXPECT_GT(Register(backend, 3, "CfgW"), 0);
    EXPECT_EQ(Register(backend, 3), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "cli.db"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "conf/data.db"));
}

TEST(BackendCli, RelativePathsOfTheConfigFileAreTakenFromItsFolder) {
    TempFolder dir;
    dir.Write("conf/backend.json", R"({"clientWord": "CfgW", "db": "data.db", "content": "content",
                                       "serverSecret": "s", "port": 0})");
    dir.Write("conf/content/release/lumenhall/menu.json", "menu-from-config");
    // Started from another working folder on purpose: the paths follow the file.
    BackendOptions options;
    options.ownArguments = false;
    options.workDir = "/";
    BackendProcess backend({"--config", (dir.path() / "conf/backend.json").string()}, options);
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    httplib::Client client("127.0.0.1", backend.port());
    auto res = client.Get("/assets/release/lumenhall/menu.json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "menu-from-config");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "conf/data.db"));
}

TEST(BackendCli, TheKeptSecretIsPrivateAndAccountsSurviveARestart) {
    TempFolder dir;
    std::string db = (dir.path() / "data.db").string();
    BackendOptions options;
    options.ownArguments = false;
    std::vector<std::string> args = {"--port", "0", "--db", db, "--client-word", BackendProcess::kClientWord};
    int uid = 0;
    {
        BackendProcess first(args, options);
        ASSERT_TRUE(first.Running()) << first.ErrorOutput();
        uid = Register(first, 777);
        ASSERT_GT(uid, 0);
    }
    auto perms = std::filesystem::status(db + ".secret").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    BackendProcess second(args, options);
    ASSERT_TRUE(second.Running());
    httplib::Client client("127.0.0.1", second.port());
    FormFields form = {{"syncmess", BackendProcess::kClientWord}, {"uid", std::to_string(uid)}, {"password", "777"}};
    auto res = client.Post("/api/gameServerData.php", EncodeForm(form), "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(ParseJson(res->body).value_or(Json())["error"], "");
}

TEST(BackendCli, GrantAndShowWorkOnTheServersDatabase) {
    BackendProcess backend;
    ASSERT_TRUE(backend.Running());
    int first = Register(backend, 1);
    int second = Register(backend, 2);
    std::string db = backend.DbPath().string();

    CommandResult grant = RunCommand({BackendProgram(), "grant", "--db", db, "--uid",
                                      std::to_string(first) + "," + std::to_string(second), "--coins", "25",
                                      "--tickets", "2", "--daily-day", "6"});
    EXPECT_EQ(grant.exitCode, 0) << grant.out << grant.err;

    for (int uid : {first, second}) {
        CommandResult show = RunCommand({BackendProgram(), "show", "--db", db, "--uid", std::to_string(uid)});
        ASSERT_EQ(show.exitCode, 0) << show.err;
        auto data = ParseJson(show.out);
        ASSERT_TRUE(data && data->is_object()) << show.out;
        EXPECT_EQ((*data)["moneyOnAccount"], 125);
        EXPECT_EQ((*data)["ticketsOnAccount"], 5);
        EXPECT_EQ((*data)["dailyRewardDay"], 6);
    }

    // Taking away more than there is is refused for that account and changes nothing.
    CommandResult overdraw =
        RunCommand({BackendProgram(), "grant", "--db", db, "--uid", std::to_string(first), "--tickets", "-6"});
    EXPECT_EQ(overdraw.exitCode, 1);
    CommandResult show = RunCommand({BackendProgram(), "show", "--db", db, "--uid", std::to_string(first)});
    EXPECT_EQ(ParseJson(show.out).value_or(Json())["ticketsOnAccount"], 5);

    CommandResult missing = RunCommand({BackendProgram(), "show", "--db", db, "--uid", "999"});
    EXPECT_EQ(missing.exitCode, 1);
    CommandResult noDb = RunCommand({BackendProgram(), "show", "--db", db + ".none", "--uid", "1"});
    EXPECT_EQ(noDb.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(db + ".none"));

    // SIGTERM ends the server cleanly.
    EXPECT_EQ(backend.Stop(), 0);
}

}  // namespace
}  // namespace lumen::testing
