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
    // Registration goes out with uid -1, since the account has no number yet; the server's answer
    // field carries the new one.
    FormFields form = {{"syncmess", word}, {"uid", "-1"}, {"password", std::to_string(password)}};
    auto res = client.Post("/api/register.php", EncodeForm(form), "application/x-www-form-urlencoded");
    if (!res) return -1;
    auto json = ParseJson(res->body);
    // Three outcomes can be told apart: a positive uid on success, 0 when the reply parses but its
    // answer is missing, empty or not a number (atoi gives 0), and -1 when there was no reply or
    // it was not JSON.
    return json ? std::atoi(json->value("answer", "").c_str()) : -1;
}

/// The envelope of a form posted to an endpoint of the running server.
Json Post(const BackendProcess& backend, const std::string& endpoint, const FormFields& form) {
    httplib::Client client("127.0.0.1", backend.port());
    auto res = client.Post("/api/" + endpoint + ".php", EncodeForm(form), "application/x-www-form-urlencoded");
    // No reply and an unreadable one both become a null Json. Indexing that by key gives null
    // again, so a caller's comparison with an expected string fails as an ordinary test failure
    // instead of crashing.
    return res ? ParseJson(res->body).value_or(Json()) : Json();
}

FormFields Common(int uid, int password) {
    // The login fields that account requests share. Callers that need more, such as an action,
    // append these to their own list.
    return {{"syncmess", BackendProcess::kClientWord},
            {"uid", std::to_string(uid)},
            {"password", std::to_string(password)}};
}

TEST(BackendCli, HelpNamesEveryCommandAndOption) {
    CommandResult top = RunCommand({BackendProgram(), "--help"});
    EXPECT_EQ(top.exitCode, 0);
    for (const char* word : {"serve", "grant", "show", "restore"}) {
        EXPECT_NE(top.out.find(word), std::string::npos) << word;
    }
    CommandResult serve = RunCommand({BackendProgram(), "serve", "--help"});
    EXPECT_EQ(serve.exitCode, 0);
    for (const char* option : {"--port", "--db", "--content", "--client-word", "--config", "--host",
                               "--request-deadline-ms", "--idle-timeout-ms", "--max-connections-per-address"}) {
        EXPECT_NE(serve.out.find(option), std::string::npos) << option;
    }
    CommandResult grant = RunCommand({BackendProgram(), "grant", "--help"});
    for (const char* option : {"--uid", "--coins", "--tickets", "--daily-day"}) {
        EXPECT_NE(grant.out.find(option), std::string::npos) << option;
    }
    // What the command does with an overdraw (refuses it), not a promise it does not keep.
    EXPECT_NE(grant.out.find("below zero is refused"), std::string::npos) << grant.out;
}

TEST(BackendCli, ServeRefusesToStartWithoutAClientWord) {
    TempFolder dir;
    CommandResult result = RunCommand({BackendProgram(), "serve", "--port", "0", "--db", (dir.path() / "db").string()});
    // Exit code 2 marks a command line that cannot be run as given, as with show without a uid or
    // address further down; 1 is for a command that ran and failed.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("client word"), std::string::npos);
}

TEST(BackendCli, ConfigFileGivesTheSettingsAndTheCommandLineWins) {
    TempFolder dir;
    // The port and database here are decoys: both are given again on the command line, with other
    // values, so using the file's value for either would show. Only the client word has no rival
    // there.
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
    // The default word is refused here. The 0, rather than -1, shows that the server did answer
    // with JSON but assigned no uid.
    EXPECT_EQ(Register(backend, 3), 0);
    // Both halves are needed: the database named on the command line is created, and the one named
    // in the file is not created alongside it.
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
    // With the root as working folder, a path resolved against the process instead of the file
    // would become /data.db or /content, and the checks on the served text and the database below
    // would fail.
    options.workDir = "/";
    BackendProcess backend({"--config", (dir.path() / "conf/backend.json").string()}, options);
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    httplib::Client client("127.0.0.1", backend.port());
    // The URL path after /assets/ is looked up under the content folder, so this reads
    // conf/content/release/lumenhall/menu.json.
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
    // No server secret is passed, so the server has to keep one itself, in a file named after the
    // database with .secret added. Both runs use this same list and therefore the same database.
    std::vector<std::string> args = {"--port", "0", "--db", db, "--client-word", BackendProcess::kClientWord};
    int uid = 0;
    {
        // The inner scope destroys the first server before the second one starts on the same
        // database; uid is declared outside so that it outlives the scope.
        BackendProcess first(args, options);
        ASSERT_TRUE(first.Running()) << first.ErrorOutput();
        uid = Register(first, 777);
        ASSERT_GT(uid, 0);
    }
    auto perms = std::filesystem::status(db + ".secret").permissions();
    // The mask keeps just the nine read, write and execute bits, so the file must be exactly 0600:
    // readable and writable by its owner, with nothing for group or others.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    BackendProcess second(args, options);
    ASSERT_TRUE(second.Running());
    httplib::Client client("127.0.0.1", second.port());
    FormFields form = {{"syncmess", BackendProcess::kClientWord}, {"uid", std::to_string(uid)}, {"password", "777"}};
    auto res = client.Post("/api/gameServerData.php", EncodeForm(form), "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    // An empty error means that the password stored by the first run still verifies in the second.
    // A failed parse would give null, which does not equal the empty string.
    EXPECT_EQ(ParseJson(res->body).value_or(Json())["error"], "");
}

TEST(BackendCli, GrantAndShowWorkOnTheServersDatabase) {
    BackendProcess backend;
    ASSERT_TRUE(backend.Running());
    int first = Register(backend, 1);
    int second = Register(backend, 2);
    std::string db = backend.DbPath().string();

    // One grant serves several accounts through a comma-separated uid list, for example "1,2". It
    // runs while the server is up, on the database the server has open.
    CommandResult grant = RunCommand({BackendProgram(), "grant", "--db", db, "--uid",
                                      std::to_string(first) + "," + std::to_string(second), "--coins", "25",
                                      "--tickets", "2", "--daily-day", "6"});
    EXPECT_EQ(grant.exitCode, 0) << grant.out << grant.err;

    for (int uid : {first, second}) {
        CommandResult show = RunCommand({BackendProgram(), "show", "--db", db, "--uid", std::to_string(uid)});
        ASSERT_EQ(show.exitCode, 0) << show.err;
        auto data = ParseJson(show.out);
        ASSERT_TRUE(data && data->is_object()) << show.out;
        // Coins and tickets are added to what a new account holds: 100 + 25 = 125 coins and 3 + 2
        // = 5 tickets. The daily day ends up equal to the argument.
        EXPECT_EQ((*data)["moneyOnAccount"], 125);
        EXPECT_EQ((*data)["ticketsOnAccount"], 5);
        EXPECT_EQ((*data)["dailyRewardDay"], 6);
    }

    // Taking away more than there is is refused for that account and changes nothing.
    CommandResult overdraw =
        RunCommand({BackendProgram(), "grant", "--db", db, "--uid", std::to_string(first), "--tickets", "-6"});
    // The account holds 5 tickets, so -6 would leave -1. The show that follows proves the balance
    // is still 5, which the exit code alone would not.
    EXPECT_EQ(overdraw.exitCode, 1);
    CommandResult show = RunCommand({BackendProgram(), "show", "--db", db, "--uid", std::to_string(first)});
    EXPECT_EQ(ParseJson(show.out).value_or(Json())["ticketsOnAccount"], 5);

    CommandResult missing = RunCommand({BackendProgram(), "show", "--db", db, "--uid", "999"});
    EXPECT_EQ(missing.exitCode, 1);
    CommandResult noDb = RunCommand({BackendProgram(), "show", "--db", db + ".none", "--uid", "1"});
    EXPECT_EQ(noDb.exitCode, 1);
    // Asking about a database that does not exist must not create one, or a mistyped path would
    // leave a stray file behind.
    EXPECT_FALSE(std::filesystem::exists(db + ".none"));

    // SIGTERM ends the server cleanly.
    EXPECT_EQ(backend.Stop(), 0);
}

TEST(BackendCli, FailedLoginsAreThrottledLoggedAndShown) {
    // A small lock-out threshold, so the lock needs no waiting.
    TempFolder conf;
    conf.Write("backend.json",
               R"({"accountLogins": {"freeFailures": 1, "lockoutFailures": 2, "lockoutSeconds": 900}})");
    BackendProcess backend({"--config", (conf.path() / "backend.json").string()});
    ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
    int uid = Register(backend, 4242);
    ASSERT_GT(uid, 0);
    // Two wrong passwords in a row reach lockoutFailures. The second still gets the plain refusal;
    // the lock shows from the third request on.
    EXPECT_EQ(Post(backend, "gameServerData", Common(uid, 1))["error"], "access denied");
    EXPECT_EQ(Post(backend, "gameServerData", Common(uid, 2))["error"], "access denied");
    // Locked: the right password waits for the window like any other.
    EXPECT_EQ(Post(backend, "gameServerData", Common(uid, 4242))["error"], "too many failed logins, try again later");
    EXPECT_NE(backend.ErrorOutput().find("2 failed logins in a row for account " + std::to_string(uid) +
                                         "; locked for 900 s"),
              std::string::npos)
        << backend.ErrorOutput();
    EXPECT_NE(backend.ErrorOutput().find("wrong password for account " + std::to_string(uid) + " from 127.0.0.1"),
              std::string::npos);

    std::string db = backend.DbPath().string();
    CommandResult show = RunCommand({BackendProgram(), "show", "--db", db, "--uid", std::to_string(uid)});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    Json account = ParseJson(show.out).value_or(Json());
    EXPECT_EQ(account["moneyOnAccount"], 100);
    // The count stays at 2 although three logins were refused: an attempt made during the lock is
    // not counted as another failure.
    EXPECT_EQ(account["loginThrottle"]["failures"], 2);
    EXPECT_TRUE(account["loginThrottle"]["blockedUntil"].is_string()) << show.out;
    CommandResult address = RunCommand({BackendProgram(), "show", "--db", db, "--address", "127.0.0.1"});
    ASSERT_EQ(address.exitCode, 0) << address.err;
    // The same two failures are also counted under the address they came from, separately from the
    // account's own counter.
    EXPECT_EQ(ParseJson(address.out).value_or(Json())["loginThrottle"]["failures"], 2);
    // An account without failed logins shows none.
    int other = Register(backend, 1);
    // This account was registered from the address that has two failures, yet its own record stays
    // empty, so the address's count does not leak into accounts.
    show = RunCommand({BackendProgram(), "show", "--db", db, "--uid", std::to_string(other)});
    EXPECT_TRUE(ParseJson(show.out).value_or(Json())["loginThrottle"].is_null()) << show.out;
    EXPECT_EQ(RunCommand({BackendProgram(), "show", "--db", db}).exitCode, 2);
}

TEST(BackendCli, OnlyATrustedProxyNamesTheClientOfAFailedLogin) {
    TempFolder conf;
    conf.Write("backend.json", R"({"trustedProxies": ["127.0.0.1"]})");
    BackendProcess proxied({"--config", (conf.path() / "backend.json").string()});
    BackendProcess direct;
    ASSERT_TRUE(proxied.Running() && direct.Running());
    // Both servers get the same request, with password 6 for an account registered with 5, so any
    // difference in the counts comes from the trustedProxies setting alone.
    for (const BackendProcess* backend : {&proxied, &direct}) {
        int uid = Register(*backend, 5);
        httplib::Client client("127.0.0.1", backend->port());
        // The client's own claim first, then what the proxy saw.
        httplib::Headers headers = {{"X-Forwarded-For", "10.6.6.6, 10.2.3.4"}};
        auto res = client.Post("/api/gameServerData.php", headers, EncodeForm(Common(uid, 6)),
                               "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
    }
    auto failures = [](const BackendProcess& backend, const std::string& address) {
        CommandResult show =
            RunCommand({BackendProgram(), "show", "--db", backend.DbPath().string(), "--address", address});
        Json throttle = ParseJson(show.out).value_or(Json())["loginThrottle"];
        // An address without a record shows no throttle object, which counts as 0 failures here.
        return throttle.is_object() ? throttle["failures"].get<int>() : 0;
    };
    EXPECT_EQ(failures(proxied, "10.2.3.4"), 1);
    EXPECT_EQ(failures(proxied, "127.0.0.1"), 0);
    EXPECT_EQ(failures(proxied, "10.6.6.6"), 0);
    EXPECT_EQ(failures(direct, "127.0.0.1"), 1);
    EXPECT_EQ(failures(direct, "10.2.3.4"), 0);
}

TEST(BackendCli, RestoreReplacesTheClientDataAndRaisesItsVersion) {
    BackendProcess backend;
    ASSERT_TRUE(backend.Running());
    int uid = Register(backend, 8);
    std::string db = backend.DbPath().string();
    // The device's copy starts at syncVersion 0. The same form is sent again at the end, when the
    // server's copy has moved on.
    FormFields upload = {{"action", "update"}, {"gameclientdata", R"({"likedStories": ["new"], "syncVersion": 0})"}};
    for (const auto& field : Common(uid, 8)) upload.push_back(field);
    ASSERT_EQ(Post(backend, "gameClientData", upload)["answer"], "0");

    TempFolder files;
    files.Write("backup.json", R"({"likedStories": ["old"], "syncVersion": 0})");
    files.Write("list.json", "[1]");
    // 65 brackets each way is well-formed JSON one level past the limit of 64. It is an array too,
    // so the expected message also shows that depth is checked before the kind of value.
    files.Write("deep.json", std::string(65, '[') + std::string(65, ']'));
    struct Case {
        std::string uid;
        std::string file;
        int exitCode;
        std::string message;
    };
    // The successful restore comes first, so the fetch after the loop also proves that the four
    // failing ones left the restored data and its version alone.
    const Case cases[] = {
        {std::to_string(uid), "backup.json", 0, "uid " + std::to_string(uid) + ": client data restored, syncVersion 1"},
        {"999", "backup.json", 1, "no account 999"},
        {std::to_string(uid), "missing.json", 1, "cannot read"},
        {std::to_string(uid), "list.json", 1, "not a JSON object"},
        {std::to_string(uid), "deep.json", 1, "json: nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        CommandResult r = RunCommand(
            {BackendProgram(), "restore", "--db", db, "--uid", c.uid, "--file", (files.path() / c.file).string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.file;
        // Both output streams are searched together, so a case need not say which one its message
        // goes to.
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    }

    // The restored copy is the server's, one version ahead of the device's.
    Json fetched = Post(backend, "gameClientData", [&] {
        FormFields fetch = {{"action", "fetch"}};
        for (const auto& field : Common(uid, 8)) fetch.push_back(field);
        return fetch;
    }());
    // The answer is a string that itself holds JSON, hence the second parse.
    Json data = ParseJson(fetched["answer"].get<std::string>()).value_or(Json());
    EXPECT_EQ(data["likedStories"], Json::array({"old"}));
    EXPECT_EQ(data["syncVersion"], 1);
    // The upload still carries version 0 against the server's 1, so a device that has not fetched
    // the restored data cannot overwrite it.
    EXPECT_EQ(Post(backend, "gameClientData", upload)["error"], "client data is out of date");
}

}  // namespace
}  // namespace lumen::testing
