// What each endpoint class puts on the wire (endpoint file and own fields, in order) and how
// it reads its answer, against a recording server.
#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "platform/debug_log.h"
#include "server/account_requests.h"
#include "server/currency_requests.h"
#include "server/link_manager.h"
#include "server/record_requests.h"
#include "server/reward_requests.h"
#include "server_test_support.h"

namespace lumen::testing {
namespace {

// Points the requests at a local recording server that answers "ok" until a test calls Answer or
// sets its own handler. A test makes a request, waits for it with Sent or Resolve, and then looks
// at the form sent or at the outcome.
class EndpointsTest : public ServerClientTest {
protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        // The link is static and shared by the request classes, so it must be set before a test
        // makes its first request.
        LinkManager::serverLink = server.BaseUrl();
        Answer("ok");
    }

    // The answer stays in force for later requests until it is replaced. A filled error text
    // stands for a server that refuses.
    void Answer(const std::string& answer, const std::string& error = "") {
        // Both texts are captured by value because the handler runs after this call has returned.
        server.SetHandler([answer, error](const RecordingServer::Received&, httplib::Response& res) {
            res.set_content(Envelope(answer, error), "application/json");
        });
    }

    // Waits for the request with the given position, counted from 0 over the whole test. If it
    // does not come, the test is marked failed and an empty record is returned, so callers do not
    // read past the end.
    RecordingServer::Received Sent(size_t index = 0) {
        EXPECT_TRUE(PumpUntil([&] { return server.Count() > index; }));
        auto requests = server.Requests();
        return index < requests.size() ? requests[index] : RecordingServer::Received{};
    }

    RecordingServer server;
};

TEST_F(EndpointsTest, EachClassSendsItsFileAndItsFieldsInOrder) {
    // The login requests take their ids from the owner when they are made, so these have to be set
    // before the table is run.
    owner.profilePrivate.vk_id = "v1";
    owner.profilePrivate.gp_id = "g1";
    owner.profilePrivate.apple_id = "a1";
    owner.profilePublic.username = "Ann";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string path;
        // The exact names in sending order; a missing, extra or moved field fails the case.
        std::vector<std::string> fields;
        FormFields values;  // fields whose value is checked
    };
    // Optional arguments that are left out must leave no field behind, as the two AskServerToEarn
    // cases show. Several classes share one endpoint file and differ by action, and MakeTicket
    // sends choiceid -1 because it has no choice. The op_id and signature are checked by name
    // alone here, since the id is made anew for a request and the signature covers it.
    const Case cases[] = {
        {"FetchProfilePrivate", [] { NewRequest<FetchProfilePrivate>(true); }, "/api/privateProfileData.php", {}, {}},
        {"FetchProfilePublic", [] { NewRequest<FetchProfilePublic>(true); }, "/api/publicProfileData.php", {}, {}},
        {"FetchGameServer", [] { NewRequest<FetchGameServer>(true); }, "/api/gameServerData.php", {}, {}},
        {"FetchGameClient",
         [] { NewRequest<FetchGameClient>(true); },
         "/api/gameClientData.php",
         {"action"},
         {{"action", "fetch"}}},
        {"UpdateGameClientToServer",
         [] { NewRequest<UpdateGameClientToServer>(); },
         "/api/gameClientData.php",
         {"action", "gameclientdata"},
         {{"action", "update"}}},
        {"UpdateProfilePublicData",
         [] { NewRequest<UpdateProfilePublicData>(); },
         "/api/publicProfileDataUpdate.php",
         {"profilepublic"},
         {}},
        {"AskServerToEarn",
         [] { NewRequest<AskServerToEarn>(-1, 5); },
         "/api/earnData.php",
         {"ticket", "gold", "op_id", "signature"},
         {{"ticket", "-1"}, {"gold", "5"}}},
        {"AskServerToEarn with all",
         [] { NewRequest<AskServerToEarn>(0, -20, std::string("s1"), std::string("e1"), std::string("p1")); },
         "/api/earnData.php",
         {"ticket", "gold", "slotsStoryTAG", "etude_definition", "profileElement", "op_id", "signature"},
         {{"slotsStoryTAG", "s1"}, {"etude_definition", "e1"}, {"profileElement", "p1"}}},
        {"GetAchievement earn",
         [] { NewRequest<GetAchievement>(12, false, true); },
         "/api/achievementsData.php",
         {"achivID", "action"},
         {{"achivID", "12"}, {"action", "earn"}}},
        {"GetAchievement propose",
         [] { NewRequest<GetAchievement>(13, true, false); },
         "/api/proposedAchievementsData.php",
         {"achivID", "action"},
         {{"achivID", "13"}, {"action", "propose"}}},
        {"FetchDailyReward",
         [] { NewRequest<FetchDailyReward>(); },
         "/api/dailyReward.php",
         {"action"},
         {{"action", "fetch"}}},
        {"ClaimDailyReward",
         [] { NewRequest<ClaimDailyReward>(); },
         "/api/dailyReward.php",
         {"action"},
         {{"action", "claim"}}},
        {"FetchChoicePrice",
         [] { NewRequest<FetchChoicePrice>(4); },
         "/api/priceData.php",
         {"action", "choiceid"},
         {{"action", "fetch"}, {"choiceid", "4"}}},
        {"MakeChoice",
         [] { NewRequest<MakeChoice>(4); },
         "/api/priceData.php",
         {"action", "choiceid"},
         {{"action", "makeChoice"}, {"choiceid", "4"}}},
        {"MakeTicket",
         [] { NewRequest<MakeTicket>(); },
         "/api/priceData.php",
         {"action", "choiceid"},
         {{"action", "makeTicket"}, {"choiceid", "-1"}}},
        {"GetPromocode",
         [] { NewRequest<GetPromocode>("SPRING"); },
         "/api/getPromocode.php",
         {"promocode"},
         {{"promocode", "SPRING"}}},
        {"DeleteAccount", [] { NewRequest<DeleteAccount>(); }, "/api/deleteAccount.php", {}, {}},
        {"AddAppleLogin",
         [] { NewRequest<AddAppleLogin>(); },
         "/api/addAppleLogin.php",
         {"apple_id"},
         {{"apple_id", "a1"}}},
        {"AddGPLogin", [] { NewRequest<AddGPLogin>(); }, "/api/addGplayLogin.php", {"gp_id"}, {{"gp_id", "g1"}}},
        {"AddVkLogin", [] { NewRequest<AddVkLogin>(); }, "/api/addVkLogin.php", {"vk_id"}, {{"vk_id", "v1"}}},
        {"FetchSHopItemExpiration",
         [] { NewRequest<FetchSHopItemExpiration>("pack1"); },
         "/api/shopTimedPacks.php",
         {"id"},
         {{"id", "pack1"}}},
        {"RegisterUser",
         [] { NewRequest<RegisterUser>(true); },
         "/api/register.php",
         {"profilepublic", "gameserver", "gameclient", "profileprivate"},
         {}},
    };
    // Matches cases to requests by position, which works because a case sends exactly one request.
    // A class that sent two would shift the cases after it.
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        RecordingServer::Received sent = Sent(index++);
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, c.path);
        FormFields own = OwnFields(sent.form);
        std::vector<std::string> names;
        for (const auto& field : own) names.push_back(field.first);
        EXPECT_EQ(names, c.fields);
        for (const auto& [name, value] : c.values) EXPECT_EQ(FieldValue(own, name), value) << name;
        // Three common fields follow the own ones, in fixed order. FetchDailyReward has one own
        // field, so its form has four, with syncmess at 1, uid at 2 and password at 3. The
        // assertion also guards the indexes below.
        ASSERT_EQ(sent.form.size(), own.size() + 3);
        EXPECT_EQ(sent.form[own.size()].first, "syncmess");
        EXPECT_EQ(sent.form[own.size() + 1].first, "uid");
        EXPECT_EQ(sent.form[own.size() + 2].first, "password");
    }
    // Nothing is sent by the classes made for the awaited path.
    NewRequest<FetchGameServer>(false);
    NewRequest<RegisterUser>(false);
    // Gives a wrongly sent request time to arrive; counting at once could pass too early.
    queue.WaitAndRun(50);
    EXPECT_EQ(server.Count(), std::size(cases));
}

TEST_F(EndpointsTest, RegistrationCarriesTheRecordsOfANewAccountAndItsNewPassword) {
    NewRequest<RegisterUser>(true);
    // Making the request already chose and stored the new password, so it can be read before the
    // form arrives. The range allows at most six digits.
    int32_t password = credentials->Password();
    EXPECT_GE(password, 0);
    EXPECT_LT(password, 1000000);
    FormFields form = Sent().form;
    // There is no account yet, so the uid goes out as -1.
    EXPECT_EQ(FieldValue(form, "uid"), "-1");
    // The password is sent as a plain number without leading zeros: 42 goes out as "42", not
    // "000042".
    EXPECT_EQ(FieldValue(form, "password"), std::to_string(password));
    auto profile = RecordFromJsonText<ProfilePublicData>(FieldValue(form, "profilepublic"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->username, "LumenFan");
    EXPECT_FALSE(profile->registrationDate.empty());
    auto serverData = RecordFromJsonText<GameServerData>(FieldValue(form, "gameserver"));
    ASSERT_TRUE(serverData);
    EXPECT_EQ(serverData->moneyOnAccount, 100);
    EXPECT_EQ(serverData->ticketsOnAccount, 3);
    // These two records must equal freshly made ones as text, so no data of the current owner may
    // slip into a registration.
    EXPECT_EQ(FieldValue(form, "gameclient"), RecordToJsonText(GameClientData{}));
    EXPECT_EQ(FieldValue(form, "profileprivate"), RecordToJsonText(ProfilePrivateData{}));
}

TEST_F(EndpointsTest, TheEarnSignatureCoversTheCanonicalText) {
    // Known answer: HMAC-SHA256 keyed with the client word, in standard Base64.
    EXPECT_EQ(AskServerToEarn::CanonicalText(-1, 0, std::nullopt, std::nullopt, std::nullopt, "id"),
              "ticket=-1&gold=0&op_id=id");
    // A missing value and an empty one differ: nullopt leaves the name out, while an empty text
    // keeps "etude_definition=" in the signed text.
    EXPECT_EQ(AskServerToEarn::CanonicalText(0, -500, std::nullopt, std::string(""), std::nullopt, "x"),
              "ticket=0&gold=-500&etude_definition=&op_id=x");
    // Values go in raw, so the space and the & are not escaped. A server checking the signature
    // has to use the decoded field values, not the encoded form body.
    EXPECT_EQ(AskServerToEarn::CanonicalText(1, 2, std::string("a b"), std::string("c&d"), std::string("e"), "x"),
              "ticket=1&gold=2&slotsStoryTAG=a b&etude_definition=c&d&profileElement=e&op_id=x");
    // Vectors computed independently; UTF-8 bytes of key and text.
    EXPECT_EQ(AskServerToEarn::Signature("ticket=-1&gold=0&op_id=00000000-0000-4000-8000-000000000000", "LmW4"),
              "HO4pNadBwnlqgWrPCZJof8EJN6URPN2cZf4n7L8CyYM=");
    EXPECT_EQ(AskServerToEarn::Signature("ticket=0&gold=-500&etude_definition=Пасс&op_id=x", "Слов"),
              "JlKtahal5+I/c9H7SGnTvJMkUbJAI+t/ae37kAs9Rkc=");

    NewRequest<AskServerToEarn>(0, -500, std::nullopt, std::string(""));
    FormFields form = Sent().form;
    // The empty text must be sent as a real field, because the signature covers its name.
    EXPECT_EQ(FieldCount(form, "etude_definition"), 1u);
    EXPECT_EQ(FieldValue(form, "etude_definition"), "");
    std::string opId = FieldValue(form, "op_id");
    // The length check comes first because fixed positions are read below. The id is a UUID in
    // groups of 8-4-4-4-12, so the dashes sit at 8, 13, 18 and 23, and the version digit 4 at 14.
    ASSERT_EQ(opId.size(), 36u);
    EXPECT_EQ(opId[14], '4');
    for (size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(opId[dash], '-');
    // Rebuilt with the id that was really sent, which ties the signature to this form and not to a
    // second id made inside the class.
    std::string canonical = "ticket=0&gold=-500&etude_definition=&op_id=" + opId;
    std::string signature = FieldValue(form, "signature");
    // The 32 bytes of the hash give 44 Base64 characters: 11 groups of 4, the last with one
    // padding sign.
    EXPECT_EQ(signature.size(), 44u);
    EXPECT_EQ(signature, Crypto::HmacSha256Base64(kClientWord, canonical));
}

TEST_F(EndpointsTest, AReSentEarnKeepsItsOperationIdAndSignature) {
    // The first attempt gets a server error, the second an answer.
    server.SetHandler([this](const RecordingServer::Received&, httplib::Response& res) {
        // The count already includes the request being answered, so it is 1 during the first
        // attempt.
        bool first = server.Count() == 1;
        res.set_content(Envelope(first ? "" : "ok", first ? "busy" : ""), "application/json");
    });
    auto outcome = Resolve(NewRequest<AskServerToEarn>(3, 0));
    // The failed first attempt must not show in the outcome; the caller sees one success after two
    // requests.
    EXPECT_EQ(outcome->successes, 1);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // With the same id and signature, a server can tell the repeat from a second earning. A new id
    // would make the gold or tickets look earned twice.
    EXPECT_EQ(OwnFields(requests[0].form), OwnFields(requests[1].form));
    // The second form carries syncmess twice, so code that reads a repeated form must not expect
    // the common names to be unique.
    EXPECT_EQ(FieldCount(requests[1].form, "syncmess"), 2u);
}

TEST_F(EndpointsTest, PaidChoiceAndTicketAnswers) {
    struct Case {
        std::string answer;
        int successes;
        std::string success;
    };
    // The accepted answers begin with a small g. A capital G or another text gives neither success
    // nor fail, and the server's text is not handed to the success callback, hence the empty
    // texts.
    const Case cases[] = {{"g", 1, ""}, {"good, paid", 1, ""}, {"no", 0, ""}, {"G", 0, ""}};
    for (const Case& c : cases) {
        Answer(c.answer);
        for (bool ticket : {false, true}) {
            // Taken before the request is made, so that a quick exchange cannot finish uncounted.
            int before = http->Completed();
            // Track just records the outcome. Resolve is no use here, because "no" and "G" end
            // without success or fail and there would be nothing to wait for.
            auto outcome = ticket ? Track(*NewRequest<MakeTicket>()) : Track(*NewRequest<MakeChoice>(1));
            ASSERT_TRUE(PumpExchanges(before + 1));
            // The exchange may be complete while callbacks are still queued; running them first
            // makes the zero counts below meaningful.
            queue.RunPending();
            EXPECT_EQ(outcome->successes, c.successes) << c.answer;
            EXPECT_EQ(outcome->fails, 0) << c.answer;
            EXPECT_EQ(outcome->success, c.success);
        }
    }
    // Called directly with nothing: the shortfall texts.
    auto choice = std::make_shared<MakeChoice>(1);
    auto choiceOutcome = Track(*choice);
    // An empty answer is what reports a shortfall, unlike "no" above, which stays silent. The
    // money and ticket classes have their own texts.
    choice->ParseSuccess("");
    EXPECT_EQ(choiceOutcome->fail, "[SERVER] Not enough Money on account");
    auto ticket = std::make_shared<MakeTicket>();
    auto ticketOutcome = Track(*ticket);
    ticket->ParseSuccess("");
    EXPECT_EQ(ticketOutcome->fail, "[SERVER] Not enough Tickets on account");
}

TEST_F(EndpointsTest, FetchesReplaceTheOwnersRecords) {
    GameServerData serverData;
    serverData.moneyOnAccount = 7;
    Answer(RecordToJsonText(serverData));
    EXPECT_EQ(Resolve(NewRequest<FetchGameServer>(true))->successes, 1);
    // The 7 was put into the answer alone, so finding it in the owner proves the fetched record
    // was taken over.
    EXPECT_EQ(owner.serverData.moneyOnAccount, 7);

    ProfilePrivateData priv;
    priv.gp_id = "g";
    Answer(RecordToJsonText(priv));
    Resolve(NewRequest<FetchProfilePrivate>(true));
    EXPECT_EQ(owner.profilePrivate.gp_id, "g");

    // Not the record: the owner keeps its copy, the request fails and the log says why.
    LogCapture log;
    Answer("not a record");
    auto outcome = Resolve(NewRequest<FetchGameServer>(true));
    EXPECT_EQ(outcome->fails, 1);
    // The count is still 1 from the good fetch above, so the failed one did not replace the record
    // even with equal data.
    EXPECT_EQ(owner.replacedServer, 1);
    EXPECT_EQ(owner.serverData.moneyOnAccount, 7);
    // Text nested 100000 levels deep must be refused at the parser's limit of 64; following it by
    // recursion could exhaust the stack.
    Answer(R"({"achievements": )" + std::string(100000, '[') + std::string(100000, ']') + "}");
    EXPECT_EQ(Resolve(NewRequest<FetchGameServer>(true))->fails, 1);
    EXPECT_EQ(owner.replacedServer, 1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "FetchGameServer: answer is not a record (json: nested deeper than 64 levels)"));
}

// A login answer of the form "uid,password" means the id belongs to another account. Both numbers
// are stored, local data is deleted, and the game reloads and returns to its start scene.
TEST_F(EndpointsTest, AnAccountSwitchStoresTheAccountAndRestarts) {
    LogCapture log;
    Answer("12,345678");
    // Starting from other values shows that both the uid and the password are replaced.
    credentials->SetUid(3);
    credentials->SetPassword(4);
    auto outcome = Resolve(NewRequest<AddGPLogin>());
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(credentials->Uid(), 12);
    EXPECT_EQ(credentials->Password(), 345678);
    EXPECT_EQ(owner.localDeletes, 1);
    EXPECT_EQ(owner.fullReloads, 1);
    EXPECT_EQ(owner.startScenes, 1);
    // The password never reaches the log.
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("345678"), std::string::npos) << line.text;
    // The uid stays readable in the log and the digits after the comma are masked.
    EXPECT_TRUE(log.Has(LogLevel::Info, "[SERVER] Received server asnwer: 12,******"));

    // One part, a part that is not a number, three parts and an empty uid: the answer needs
    // exactly two numbers, or nothing is changed.
    for (const char* bad : {"12", "12,x", "1,2,3", ",5"}) {
        Answer(bad);
        int before = http->Completed();
        auto result = Track(*NewRequest<AddVkLogin>());
        ASSERT_TRUE(PumpExchanges(before + 1));
        queue.RunPending();
        // A malformed answer calls neither callback, so the test waits for the exchange itself and
        // not for an outcome.
        EXPECT_FALSE(result->Done()) << bad;
    }
    // The uid and the restart count still come from the good answer, so none of the bad ones was
    // applied in part; "12,x" could otherwise have stored its first half.
    EXPECT_EQ(credentials->Uid(), 12);
    EXPECT_EQ(owner.startScenes, 1);
}

TEST_F(EndpointsTest, ReportsOfAchievementsAndFailedEarnings) {
    auto events = std::make_shared<CapturingLogTransport>();
    // Installed before the first request so that no report is missed. The test keeps its own
    // pointer to read what was sent.
    logInstalled.emplace(events);
    Resolve(NewRequest<GetAchievement>(5, true, false));
    Answer("", "nope");
    auto failed = Resolve(NewRequest<GetAchievement>(6, false, true));
    EXPECT_EQ(failed->fails, 1);
    // Two requests ran but one event was sent: the refused earn must not be reported as an
    // unlocked achievement.
    ASSERT_EQ(events->sent.size(), 1u);
    EXPECT_EQ(events->sent[0].type, LogType::ACHIVEMENT_UNLOCKED);
    // Compared as text, so the names, their order and the number type of the achievement are all
    // fixed.
    EXPECT_EQ(events->sent[0].dataJson, R"({"achievement":5,"action":"propose"})");
}

}  // namespace
}  // namespace lumen::testing
