// The backend over its wire: envelopes, credentials, the client word, signatures, assets,
// sign-in pages and tokens, the event log. Raw forms, so the checks do not lean on the client.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include "backend_process.h"
#include "platform/crypto.h"
#include "platform/http_client.h"
#include "platform/json_record.h"

namespace lumen::testing {
namespace {

namespace fs = std::filesystem;

// Runs raw HTTP requests against a live backend process and checks both the replies and what they
// left behind. GoogleTest builds a new fixture for each test, and the process is a fixture member,
// so accounts, balances and stored events start afresh every time. Requests made through the
// helpers end in Post, which reduces a reply to an Envelope; Call adds the common fields, and
// Register and ServerData build on Call. A typical test registers an account, sends good and bad
// forms, then reads the balance back. Two tests instead open the server's SQLite file read-only,
// for facts that no endpoint is asked about.
struct Envelope {
    int status = 0;
    std::string answer;
    std::string error;
};

class BackendHttpTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test sends requests to a
    // process that did not start; the process's own output becomes the failure message.
    void SetUp() override { ASSERT_TRUE(backend.Running()) << backend.ErrorOutput(); }

    httplib::Client Client() { return httplib::Client("127.0.0.1", backend.port()); }

    // With no reply the result keeps status 0 and two empty strings, and a body that is not a JSON
    // object keeps its status with both strings empty. An empty error therefore does not prove
    // success by itself: check the answer, the status or the resulting balance as well.
    Envelope Post(const std::string& endpoint, const FormFields& fields) {
        auto client = Client();
        auto res = client.Post("/api/" + endpoint + ".php", EncodeForm(fields), "application/x-www-form-urlencoded");
        Envelope e;
        if (!res) return e;
        e.status = res->status;
        auto json = ParseJson(res->body);
        if (json && json->is_object()) {
            e.answer = json->value("answer", "");
            e.error = json->value("error", "");
        }
        return e;
    }

    /// Own fields, then the common ones.
    Envelope Call(const std::string& endpoint, FormFields fields, int uid, int password,
                  std::string word = BackendProcess::kClientWord) {
        // The form was taken by value, so these additions stay out of the caller's copy. Tests
        // rely on this when they send the same signed form several times or for two accounts.
        fields.emplace_back("syncmess", word);
        fields.emplace_back("uid", std::to_string(uid));
        fields.emplace_back("password", std::to_string(password));
        return Post(endpoint, fields);
    }

    // Uid -1 stands for "no account yet". The answer is the new uid in decimal, and the caller
    // must keep the password, since later calls need the pair. Text that is not a number gives 0.
    int Register(int password) {
        Envelope e = Call("register", {{"profilepublic", R"({"username":"LumenFan"})"}}, -1, password);
        EXPECT_EQ(e.error, "");
        return std::atoi(e.answer.c_str());
    }

    // The answer member is itself JSON text, hence the second parse. If it does not parse, the
    // result is a null value, and comparisons with the expected balances fail.
    Json ServerData(int uid, int password) {
        Envelope e = Call("gameServerData", {}, uid, password);
        EXPECT_EQ(e.error, "");
        return ParseJson(e.answer).value_or(Json());
    }

    // The signed text has a fixed order and leaves out the account: (1, 10, "x") signs
    // "ticket=1&gold=10&op_id=x" with the word as the HMAC key. The order of the returned fields
    // matters too, as a test alters gold by its index 1 and inserts another field at index 2.
    FormFields SignedEarn(int ticket, int gold, const std::string& opId, const std::string& word) {
        std::string canonical = "ticket=" + std::to_string(ticket) + "&gold=" + std::to_string(gold) + "&op_id=" + opId;
        return {{"ticket", std::to_string(ticket)},
                {"gold", std::to_string(gold)},
                {"op_id", opId},
                {"signature", Crypto::HmacSha256Base64(word, canonical)}};
    }

    /// The deep link the sign-in page sends the browser to.
    std::string SignInLink(const std::string& page, const std::string& user) {
        auto client = Client();
        auto res = client.Get(page + "?user=" + UrlEncode(user));
        if (!res || res->status != 200) return {};
        // The match is literal, so the page must write id before href with exactly one space
        // between them; otherwise the helper returns an empty link and the caller's check fails.
        const std::string marker = "id=\"return\" href=\"";
        size_t start = res->body.find(marker);
        if (start == std::string::npos) return {};
        start += marker.size();
        std::string link = res->body.substr(start, res->body.find('"', start) - start);
        // The href is HTML-escaped, so its separators arrive as "&amp;". They must become plain
        // "&" before QueryValue can find where a value ends. The loop ends because each
        // replacement shortens the link by four characters.
        for (size_t pos; (pos = link.find("&amp;")) != std::string::npos;) link.replace(pos, 5, "&");
        return link;
    }

    // Finds the first "name=" anywhere in the link, so a name that is the tail of an earlier one
    // would match there. The value is returned without percent-decoding. For the last parameter
    // find gives npos, and the huge count left after the subtraction makes substr run to the end.
    static std::string QueryValue(const std::string& link, const std::string& name) {
        size_t start = link.find(name + "=");
        if (start == std::string::npos) return {};
        start += name.size() + 1;
        return link.substr(start, link.find('&', start) - start);
    }

    // Signatures and op ids on any amounts; what an earn may claim is the economy rules' test.
    BackendProcess backend{{}, BackendOptions{.openEarns = true}};
};

TEST_F(BackendHttpTest, HealthAnswersHeadAndGet) {
    auto client = Client();
    auto head = client.Head("/api/health.php");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    auto get = client.Get("/api/health.php");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
}

TEST_F(BackendHttpTest, EveryEnvelopeHasBothMembers) {
    auto client = Client();
    // The form has neither client word nor password. Even such an incomplete request gets HTTP 200
    // and a JSON envelope; 404 is for an endpoint that does not exist.
    auto res = client.Post("/api/gameServerData.php", "uid=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // rfind with position 0 is a "starts with" test, so a charset after the media type is allowed.
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("application/json", 0), 0u);
    auto json = ParseJson(res->body);
    ASSERT_TRUE(json && json->is_object());
    EXPECT_TRUE(json->contains("answer"));
    EXPECT_TRUE(json->contains("error"));
    EXPECT_EQ(Post("noSuchThing", {}).status, 404);
}

TEST_F(BackendHttpTest, RegistrationIgnoresBalancesAndIdentitiesSentByTheClient) {
    FormFields fields = {
        {"profilepublic", R"({"username":"LumenFan"})"},
        {"gameserver", R"({"moneyOnAccount": 999999, "ticketsOnAccount": 999, "passKeywords": ["ALL"]})"},
        {"gameclient", R"({"availableAds": 3})"},
        {"profileprivate", R"({"vk_id": "someone-else"})"},
    };
    Envelope e = Call("register", fields, -1, 4321);
    ASSERT_EQ(e.error, "");
    int uid = std::atoi(e.answer.c_str());
    Json data = ServerData(uid, 4321);
    // A new account's own starting values, 100 gold and 3 tickets, win over the 999999 and 999 in
    // the form. Later tests count from these two numbers.
    EXPECT_EQ(data["moneyOnAccount"], 100);
    EXPECT_EQ(data["ticketsOnAccount"], 3);
    EXPECT_TRUE(data["passKeywords"].empty());
    Envelope priv = Call("privateProfileData", {}, uid, 4321);
    EXPECT_EQ(ParseJson(priv.answer).value_or(Json())["vk_id"], "");
}

TEST_F(BackendHttpTest, RequestsNeedTheRightWordAndCredentials) {
    int uid = Register(1111);
    int other = Register(2222);
    struct Case {
        const char* what;
        int uid;
        int password;
        std::string word;
        std::string error;
    };
    const Case cases[] = {
        {"wrong password", uid, 1112, BackendProcess::kClientWord, "access denied"},
        {"someone else's password", other, 1111, BackendProcess::kClientWord, "access denied"},
        {"no account", -1, -1, BackendProcess::kClientWord, "access denied"},
        {"unknown account", 99999, 1111, BackendProcess::kClientWord, "access denied"},
        {"wrong client word", uid, 1111, "nope", "UPDATE_APP"},
    };
    for (const Case& c : cases) {
        // The form is signed with the case's own word, so the "nope" case carries a signature that
        // matches its word and is refused for the word itself. The label also makes the op id
        // distinct, so no case can be mistaken for a re-send.
        Envelope e = Call("earnData", SignedEarn(0, 5, "op-" + std::string(c.what), c.word), c.uid, c.password, c.word);
        EXPECT_EQ(e.error, c.error) << c.what;
        EXPECT_EQ(e.answer, "") << c.what;
    }
    // Each refused form asked for 5 gold, so an unchanged 100 shows that none of them was applied
    // to this account.
    EXPECT_EQ(ServerData(uid, 1111)["moneyOnAccount"], 100);
    EXPECT_EQ(Call("register", {}, -1, 5, "nope").error, "UPDATE_APP");
}

TEST_F(BackendHttpTest, EarnChecksTheSignatureOverTheCanonicalText) {
    int uid = Register(77);
    FormFields good = SignedEarn(1, 10, "8c1f0a8e-0000-4000-8000-000000000001", BackendProcess::kClientWord);

    FormFields tampered = good;
    tampered[1].second = "1000";  // gold changed after signing
    EXPECT_EQ(Call("earnData", tampered, uid, 77).error, "bad signature");

    FormFields otherKey = SignedEarn(1, 10, "8c1f0a8e-0000-4000-8000-000000000002", "ABCD");
    EXPECT_EQ(Call("earnData", otherKey, uid, 77).error, "bad signature");

    // An optional field the signature does not cover.
    FormFields extra = good;
    extra.insert(extra.begin() + 2, {"profileElement", "crown"});
    EXPECT_EQ(Call("earnData", extra, uid, 77).error, "bad signature");

    // The untouched form goes last on purpose. It shares its op id with the tampered and extended
    // forms, so its success shows that a bad signature does not use the id up. The balances then
    // move once: 100 + 10 = 110 gold and 3 + 1 = 4 tickets.
    EXPECT_EQ(Call("earnData", good, uid, 77).error, "");
    Json data = ServerData(uid, 77);
    EXPECT_EQ(data["moneyOnAccount"], 110);
    EXPECT_EQ(data["ticketsOnAccount"], 4);
    EXPECT_TRUE(data["ownedCosmetics"].empty());
}

TEST_F(BackendHttpTest, AnOperationIsAppliedOncePerServerWhicheverAccountSendsIt) {
    int first = Register(61);
    int second = Register(62);
    FormFields earn = SignedEarn(2, 25, "5d1f0a8e-0000-4000-8000-00000000000a", BackendProcess::kClientWord);
    ASSERT_EQ(Call("earnData", earn, first, 61).answer, "ok");
    // The signature does not name the account: the same form replayed on another one is refused.
    EXPECT_EQ(Call("earnData", earn, second, 62).error, "operation already applied by another account");
    // The first account's re-send gets its first answer and changes nothing.
    EXPECT_EQ(Call("earnData", earn, first, 61).answer, "ok");
    // Sent twice by this account but added once: 100 + 25 = 125. A second application would give
    // 150.
    EXPECT_EQ(ServerData(first, 61)["moneyOnAccount"], 125);
    EXPECT_EQ(ServerData(second, 62)["moneyOnAccount"], 100);
    EXPECT_EQ(ServerData(second, 62)["ticketsOnAccount"], 3);
    EXPECT_NE(
        backend.ErrorOutput().find("account " + std::to_string(second) + " sent an operation applied by account " +
                                   std::to_string(first) + "; refused"),
        std::string::npos);

    // Deleting the account that applied it does not free the id.
    ASSERT_EQ(Call("deleteAccount", {}, first, 61).error, "");
    EXPECT_EQ(Call("earnData", earn, second, 62).error, "operation already applied by another account");
    EXPECT_EQ(ServerData(second, 62)["moneyOnAccount"], 100);
}

TEST_F(BackendHttpTest, RecordsNestedTooDeepAreRefusedAndTheServerStaysUp) {
    // 100,000 levels (200 KB) once overflowed a worker's stack when the record was written back.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string tooDeep = "json: nested deeper than 64 levels";
    int uid = Register(91);
    struct Case {
        std::string endpoint;
        FormFields fields;
        std::string error;
    };
    const Case cases[] = {
        {"register", {{"profilepublic", R"({"username": )" + deep + "}"}}, "bad record profilepublic: " + tooDeep},
        {"register", {{"gameclient", deep}}, "bad record gameclient: " + tooDeep},
        {"register", {{"profileprivate", R"({"a": )" + deep + "}"}}, "bad record profileprivate: " + tooDeep},
        {"publicProfileDataUpdate",
         {{"profilepublic", R"({"a": )" + deep + "}"}},
         "bad record profilepublic: " + tooDeep},
        {"gameClientData",
         {{"action", "update"}, {"gameclientdata", R"({"a": )" + deep + "}"}},
         "bad record gameclientdata: " + tooDeep},
    };
    for (const Case& c : cases) {
        // Registration is called without an account, the updates with the one made above. Its
        // password 91 goes with both, so the updates pass the credential check and reach the
        // record check.
        Envelope e = Call(c.endpoint, c.fields, c.endpoint == "register" ? -1 : uid, 91);
        EXPECT_EQ(e.status, 200) << c.error;
        EXPECT_EQ(e.error, c.error);
        EXPECT_EQ(e.answer, "");
    }
    // 65 levels is the first depth past the limit of 64, so this checks the exact boundary, where
    // the cases above are far beyond it.
    EXPECT_EQ(Post("log", {{"type", "104"}, {"data", std::string(65, '[') + std::string(65, ']')}}).error,
              "bad data: " + tooDeep);
    // Nothing was stored and the server answers as before.
    EXPECT_EQ(Register(92), uid + 1);
    EXPECT_EQ(ParseJson(Call("publicProfileData", {}, uid, 91).answer).value_or(Json())["username"], "LumenFan");
}

TEST_F(BackendHttpTest, BodiesAreLimitedPerEndpoint) {
    int uid = Register(93);
    // Client data of a player with many saves is well past the 8 KB a form once could carry.
    Json big = Json::object();
    big["savesData"] = std::string(3 * 1024 * 1024, 'x');
    EXPECT_EQ(Call("gameClientData", {{"action", "update"}, {"gameclientdata", DumpJson(big)}}, uid, 93).answer, "0");
    // The string alone is exactly 4 MB, so the key, quotes and braces around it push the record
    // over the limit. The body is still small enough to be read, and the refusal comes in the
    // envelope instead of as a 413.
    big["savesData"] = std::string(4 * 1024 * 1024, 'x');
    EXPECT_EQ(Call("gameClientData", {{"action", "update"}, {"gameclientdata", DumpJson(big)}}, uid, 93).error,
              "bad record gameclientdata: larger than 4 MB");

    // Event data up to 64 KB; the body, percent-encoded, may be three times that.
    Json data = Json::array();
    // 65,526 braces plus the four characters of the array and string quotes make 65,530 bytes,
    // just under 65,536. A brace becomes three bytes when percent-encoded, which brings the body
    // near its largest legal size. Inside a string the braces do not count as nesting.
    data.push_back(std::string(64 * 1024 - 10, '{'));
    std::string maxData = DumpJson(data);
    ASSERT_LE(maxData.size(), 64u * 1024);
    EXPECT_EQ(Post("log", {{"type", "104"}, {"data", maxData}}).answer, "ok");
    // 65,536 letters plus the same four characters is 65,540 bytes: over the data limit, yet a
    // short body because letters need no encoding. The two limits are thus checked separately.
    data[0] = std::string(64 * 1024, 'a');
    EXPECT_EQ(Post("log", {{"type", "104"}, {"data", DumpJson(data)}}).error, "bad data: longer than 64 KB");

    auto client = Client();
    auto tooLong = client.Post("/api/log.php", "type=104&data=" + std::string(300 * 1024, 'a'),
                               "application/x-www-form-urlencoded");
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->status, 413);
    auto tooLarge =
        Client().Post("/api/gameClientData.php", "action=update&gameclientdata=" + std::string(17 << 20, 'a'),
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
    // The refusals closed their connections only.
    EXPECT_EQ(ServerData(uid, 93)["moneyOnAccount"], 100);
}

TEST_F(BackendHttpTest, RepeatedCommonFieldsOfAResendAreRead) {
    int uid = Register(5150);
    FormFields fields = SignedEarn(0, 3, "resend-op", BackendProcess::kClientWord);
    // Builds a form with three copies of the common fields and sends it through Post, since Call
    // would add a fourth. Both sends carry one op id, so the balance rises once, from 100 to 103.
    for (int i = 0; i < 3; ++i) {
        fields.emplace_back("syncmess", BackendProcess::kClientWord);
        fields.emplace_back("uid", std::to_string(uid));
        fields.emplace_back("password", "5150");
    }
    EXPECT_EQ(Post("earnData", fields).error, "");
    EXPECT_EQ(Post("earnData", fields).error, "");
    EXPECT_EQ(ServerData(uid, 5150)["moneyOnAccount"], 103);
}

TEST_F(BackendHttpTest, AssetsServeTheContentFolderOnly) {
    backend.Folder();
    TempFolder outside;
    outside.Write("secret.txt", "secret");
    fs::path content = backend.ContentDir();
    // The folder and file names keep capitals on disk, so that on a case-sensitive file system the
    // lower-case request below succeeds only if the server folds the path.
    fs::create_directories(content / "release/lumenhall/Story");
    {
        std::ofstream(content / "release/lumenhall/menu.json") << R"({"stories": []})";
        std::ofstream(content / "release/lumenhall/Story/Heroes.json") << "[]";
    }
    // This link sits inside the served folder but leads out of it, so a check of the path's text
    // alone would let the request through.
    fs::create_symlink(outside.path(), content / "release/escape");

    auto client = Client();
    auto ok = client.Get("/assets/release/lumenhall/menu.json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, R"({"stories": []})");
    // Clients ask for lower-case paths.
    auto folded = client.Get("/assets/release/lumenhall/story/heroes.json");
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->status, 200);

    // Covers a missing file, the server folder in two spellings, parent steps both plain and
    // percent-encoded, the link out of the folder, and a directory. All get the same 404, so the
    // status does not tell a hidden file from an absent one.
    const char* refused[] = {
        "/assets/release/lumenhall/missing.json",
        "/assets/server/prices.json",
        "/assets/SERVER/promocodes.json",
        "/assets/release/../server/prices.json",
        "/assets/release/%2e%2e/server/prices.json",
        "/assets/release/lumenhall/../../../backend.db",
        "/assets/release/escape/secret.txt",
        "/assets/release/lumenhall",
    };
    for (const char* path : refused) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(res->body.find("choicePrices"), std::string::npos) << path;
    }
}

TEST_F(BackendHttpTest, SignInPagesHandBackASealedSingleUseToken) {
    int uid = Register(31);
    auto client = Client();
    auto form = client.Get("/login/gplayauth.html");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_NE(form->body.find("<form"), std::string::npos);

    // The angle brackets have to survive URL encoding, the HTML page and the token, and come back
    // unchanged in the stored profile at the end.
    std::string link = SignInLink("/login/vkauth.html", "vk-<alice>");
    ASSERT_EQ(link.rfind("lumen://oauth?", 0), 0u) << link;
    EXPECT_EQ(QueryValue(link, "type"), "vk");
    std::string token = QueryValue(link, "id");
    ASSERT_FALSE(token.empty());

    // A made-up id, a token of the other kind and a token with a changed payload are refused.
    std::string gplayToken = QueryValue(SignInLink("/login/gplayauth.html", "g-1"), "id");
    std::string forged = token;
    // Picks a letter that differs from the one already there, so the token is changed whatever it
    // held.
    forged[5] = forged[5] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {std::string("12345"), gplayToken, forged}) {
        EXPECT_EQ(Call("addVkLogin", {{"vk_id", bad}}, uid, 31).error, "sign-in not valid") << bad;
    }

    // The genuine token is used after the three refusals, one of which was altered from it, so
    // failed attempts must not spend it. The answer is the account's uid and password joined by a
    // comma.
    Envelope linked = Call("addVkLogin", {{"vk_id", token}}, uid, 31);
    EXPECT_EQ(linked.error, "");
    EXPECT_EQ(linked.answer, std::to_string(uid) + ",31");
    EXPECT_EQ(Call("addVkLogin", {{"vk_id", token}}, uid, 31).error, "sign-in already used");
    // The stored private profile names the outside identity, not the token.
    Json priv = ParseJson(Call("privateProfileData", {}, uid, 31).answer).value_or(Json());
    EXPECT_EQ(priv["vk_id"], "vk-<alice>");
    // Sign in with Apple has no page here; an unsealed id is refused like any other.
    EXPECT_EQ(Call("addAppleLogin", {{"apple_id", "001234.abcdef"}}, uid, 31).error, "sign-in not valid");

    // Found by fuzzing: an id that is not UTF-8 text made the token writer throw. It gets the
    // form again, and no token.
    auto odd = client.Get("/login/vkauth.html?user=v-%A4%FE");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, 200);
    EXPECT_NE(odd->body.find("<form"), std::string::npos);
    EXPECT_EQ(odd->body.find("oauth"), std::string::npos);
}

TEST_F(BackendHttpTest, LogReportsAreStored) {
    // Reports go through Post with no client word or password, and uid -1 is accepted, so events
    // can be logged before there is an account.
    FormFields fields = {{"uid", "-1"}, {"timestamp", "2024_05_17_08_03_09"}, {"type", "108"}, {"data", "{}"}};
    EXPECT_EQ(Post("log", fields).answer, "ok");
    // The parser takes "n" as the start of null and fails on the "o", hence byte 2.
    EXPECT_EQ(Post("log", {{"uid", "3"}, {"type", "104"}, {"data", "not json"}}).error,
              "bad data: json: not valid JSON (at byte 2)");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backend.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT uid, timestamp, type, data FROM events", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "2024_05_17_08_03_09");
    EXPECT_EQ(sqlite3_column_int(statement, 2), 108);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)), "{}");
    // No second row: the report with invalid data was refused without being stored.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // The statement must be finalized first, because sqlite3_close refuses to close a connection
    // that still has one open. The text pointers read above also end with it.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(BackendHttpTest, PasswordsAreNotStoredInTheClear) {
    // Six digits make a chance match inside the digest unlikely; a short password such as 77 could
    // turn up there by accident.
    Register(987654);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backend.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT digest FROM credentials", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Copied into a string because SQLite owns the column text and releases it when the statement
    // is finalized.
    std::string digest = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    EXPECT_EQ(digest.find("987654"), std::string::npos);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

}  // namespace
}  // namespace lumen::testing
