// The client's endpoint classes against the real lumen-backend: registration and the four
// fetches, earning and spending, replays, refused requests, paid choices and tickets,
// achievements, the daily reward, promo codes, uploads, deletion and linked identities.
#include <fstream>

#include <gtest/gtest.h>

#include "backend_process.h"
#include "platform/crypto.h"
#include "server/account_requests.h"
#include "server/currency_requests.h"
#include "server/link_manager.h"
#include "server/o_auth.h"
#include "server/record_requests.h"
#include "server/reward_requests.h"
#include "server/server_environment.h"
#include "server_test_support.h"

namespace lumen::testing {
namespace {

// Two separate constants hold this word, one used by the client code and one by the test backend.
// Comparing them as string views checks the text, not the pointers, and a change to just one of
// them stops the build instead of surfacing as refused requests at run time.
static_assert(std::string_view(kClientWord) == BackendProcess::kClientWord);

// GoogleTest builds a new fixture for each test, so each test gets its own backend process and its
// own log transport. Requests go through the client classes, results land in `owner`, and the
// account in use is whatever `credentials` holds. The tests rarely look at a request's answer
// alone: they fetch the records again, so what they compare is the server's state.
class ProtocolTest : public ServerClientTest {
protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        // The backend is a member, so it was started when the fixture was constructed. A fatal
        // failure in SetUp makes GoogleTest skip the test body, and the process's error output
        // goes into the message.
        ASSERT_TRUE(backend.Running()) << backend.ErrorOutput();
        // The link is static and outlives a single test, so it has to be pointed at this test's
        // backend before the first request is made.
        LinkManager::serverLink = backend.BaseUrl();
        logInstalled.emplace(events);
    }
    void TearDown() override {
        // Client connections close first, so the server stops at once.
        ServerClientTest::TearDown();
        backend.Stop();
    }

    /// As start-up does it: registration on the awaited path, the answer stored as "uid".
    int32_t RegisterAccount() {
        std::string answer = NewRequest<RegisterUser>(false)->SendWebRequestHttpClient();
        // atoi gives 0 for text that is not a number, so an error text in place of a uid fails the
        // next check, which prints that text.
        int32_t uid = std::atoi(answer.c_str());
        // EXPECT is needed here because the ASSERT macros return without a value and so compile
        // only in functions returning void. A failed registration therefore still goes on to store
        // its uid.
        EXPECT_GT(uid, 0) << answer;
        credentials->SetUid(uid);
        return uid;
    }

    // Fetches the server's record through the normal callback path and returns a copy of what the
    // fetch left in `owner`. If the fetch fails, the copy is the record from before it, so later
    // mismatches in the same test may only be consequences.
    GameServerData Balances() {
        auto outcome = Resolve(NewRequest<FetchGameServer>(true));
        EXPECT_EQ(outcome->successes, 1) << outcome->fail;
        return owner.serverData;
    }

    // Creates the request, waits for its outcome and hands it back. It checks just that some
    // outcome arrived; whether that should be a success or a failure is for the caller to check.
    // Arguments are forwarded as they are, which is why callers spell out std::string and
    // std::nullopt for optional parameters.
    template <class T, class... Args>
    std::shared_ptr<Outcome> Run(Args&&... args) {
        auto outcome = Resolve(NewRequest<T>(std::forward<Args>(args)...));
        EXPECT_TRUE(outcome->Done()) << "no outcome";
        return outcome;
    }

    /// The deep link the local sign-in page hands back for `user`.
    std::string SignInDeepLink(const std::string& page, const std::string& user) {
        HttpRequest request;
        request.url = backend.BaseUrl() + page + "?user=" + UrlEncode(user);
        HttpResponse response = curl->SendBlocking(request);
        // The marker ends with the attribute's opening quote, so adding its length moves `start`
        // to the first character of the link.
        const std::string marker = "id=\"return\" href=\"";
        size_t start = response.body.find(marker);
        // A page without the marker yields an empty link, which the caller can test for.
        if (start == std::string::npos) return {};
        start += marker.size();
        std::string link = response.body.substr(start, response.body.find('"', start) - start);
        // The link sits in an HTML attribute, where "&" is written "&amp;": "a=1&amp;b=2" becomes
        // "a=1&b=2". Every replacement shortens the text by four characters, so the loop ends.
        for (size_t pos; (pos = link.find("&amp;")) != std::string::npos;) link.replace(pos, 5, "&");
        return link;
    }

    /// A client data copy the operator restores.
    std::string WriteBackup() {
        std::string path = (backend.Folder() / "backup.json").string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its path reaches the restore command.
        std::ofstream(path) << R"({"likedStories": ["restored"]})";
        return path;
    }

    // The protocol's checks earn any amounts; what an earn may claim is the economy rules' test.
    BackendProcess backend{{}, BackendOptions{.openEarns = true}};
    // Shared with the installed log, so the tests can read in `sent` what the client reported.
    std::shared_ptr<CapturingLogTransport> events = std::make_shared<CapturingLogTransport>();
};

TEST_F(ProtocolTest, RegistrationThenTheFourFetches) {
    int32_t uid = RegisterAccount();
    // RegisterAccount stores just the uid, so a password in this range shows that the registration
    // itself put one into the credentials. Without an account the value is -1.
    EXPECT_GE(credentials->Password(), 0);
    EXPECT_LT(credentials->Password(), 1000000);

    // Start-up's awaited fetches return the records as text.
    std::string privateText = NewRequest<FetchProfilePrivate>(false)->SendWebRequestHttpClient();
    auto privateData = RecordFromJsonText<ProfilePrivateData>(privateText);
    ASSERT_TRUE(privateData) << privateText;
    EXPECT_EQ(privateData->vk_id, "");

    // Set to stale values first, so the zero and the empty text below can only come from the
    // successful fetch.
    owner.connectionErrorsCount = 3;
    owner.connectionProblem = "old";
    GameServerData server = Balances();
    EXPECT_EQ(server.moneyOnAccount, 100);
    EXPECT_EQ(server.ticketsOnAccount, 3);
    EXPECT_EQ(owner.connectionErrorsCount, 0);
    EXPECT_EQ(owner.connectionProblem, "");

    EXPECT_EQ(Run<FetchProfilePublic>(true)->successes, 1);
    EXPECT_EQ(owner.profilePublic.username, "LumenFan");
    EXPECT_FALSE(owner.profilePublic.registrationDate.empty());
    EXPECT_EQ(Run<FetchProfilePrivate>(true)->successes, 1);
    // One replacement, not two: the awaited fetch above returned its text and left the owner's
    // record alone.
    EXPECT_EQ(owner.replacedPrivate, 1);
    // Cleared so that the 3 checked below must have come from the server.
    owner.clientData.availableAds = 0;
    EXPECT_EQ(Run<FetchGameClient>(true)->successes, 1);
    EXPECT_EQ(owner.clientData.availableAds, 3);
    EXPECT_EQ(owner.replacedClient, 1);

    // A second registration is a second account.
    EXPECT_NE(RegisterAccount(), uid);
}

TEST_F(ProtocolTest, EarningAndSpendingChangeTheServersBalances) {
    RegisterAccount();
    EXPECT_EQ(Run<AskServerToEarn>(2, 50)->successes, 1);
    // The arguments are tickets, then coins, and both may be negative. From the starting 3 and
    // 100, the two calls give 3 + 2 - 1 = 4 tickets and 100 + 50 - 30 = 120 coins.
    EXPECT_EQ(Run<AskServerToEarn>(-1, -30)->successes, 1);
    GameServerData data = Balances();
    EXPECT_EQ(data.moneyOnAccount, 120);
    EXPECT_EQ(data.ticketsOnAccount, 4);

    // More than there is: refused every time it is re-sent, then reported.
    auto refused = Run<AskServerToEarn>(0, -1000);
    EXPECT_EQ(refused->fails, 1);
    EXPECT_EQ(refused->fail, "not enough coins");
    // One event in all: the two successful earns reported nothing, and the refused one reported
    // once although it was sent several times.
    ASSERT_EQ(events->sent.size(), 1u);
    EXPECT_EQ(events->sent[0].type, LogType::ERROR_ASK_SERVER_TO_EARN_FAILED);
    EXPECT_EQ(events->sent[0].dataJson, R"({"error":"not enough coins"})");
    // Five tickets are asked of the four that are left, so the ticket balance has a refusal text
    // of its own.
    EXPECT_EQ(Run<AskServerToEarn>(-5, 0)->fail, "not enough tickets");
    EXPECT_EQ(Balances().moneyOnAccount, 120);
}

TEST_F(ProtocolTest, PurchasesNamedInTheEarnRequestAreRecorded) {
    RegisterAccount();
    // Raises the balance to 700, enough for the three purchases that follow.
    EXPECT_EQ(Run<AskServerToEarn>(0, 600)->successes, 1);
    // A story's first dedicated slot costs 100, its pass 500.
    EXPECT_EQ(Run<AskServerToEarn>(0, -100, std::string("story_a"))->successes, 1);
    // The optional arguments after the amounts name a story, a pass and a cosmetic, in that order;
    // std::nullopt skips one.
    EXPECT_EQ(Run<AskServerToEarn>(0, -500, std::nullopt, std::string("PASS_A"))->successes, 1);
    EXPECT_EQ(Run<AskServerToEarn>(0, -30, std::nullopt, std::nullopt, std::string("crown"))->successes, 1);
    // A pass already owned is not sold twice.
    EXPECT_EQ(Run<AskServerToEarn>(0, -500, std::nullopt, std::string("PASS_A"))->fail, "already owned");
    GameServerData data = Balances();
    // 100 + 600 - 100 - 500 - 30 = 70, so the refused second pass cost nothing. With 70 coins left
    // the account could not have paid 500 either, so the "already owned" text shows that ownership
    // is checked before the balance.
    EXPECT_EQ(data.moneyOnAccount, 70);
    EXPECT_EQ(data.GetStorySlotCountDedicated("story_a"), 1);
    EXPECT_EQ(data.passKeywords, std::vector<std::string>{"PASS_A"});
    EXPECT_TRUE(data.HasCosmetic("crown"));
}

TEST_F(ProtocolTest, AReplayedOperationIsAppliedOnce) {
    RegisterAccount();
    auto earn = NewRequest<AskServerToEarn>(1, 15);
    ASSERT_EQ(Resolve(earn)->successes, 1);
    // The very same body again, as a re-send after a lost answer would carry it.
    HttpRequest replay;
    replay.method = HttpMethod::Post;
    replay.url = backend.BaseUrl() + "/api/earnData.php";
    // Copied from the request after it was sent, so the replay carries the same fields and the
    // same signature. Building a new request would make a new operation, which the server would
    // rightly apply.
    replay.form = earn->form;
    for (int i = 0; i < 2; ++i) {
        HttpResponse response = curl->SendBlocking(replay);
        // A replay is answered "ok" like the first send, so a client that lost the first answer
        // still ends in success.
        EXPECT_EQ(response.body, Envelope("ok", ""));
    }
    GameServerData data = Balances();
    // Applied once: 100 + 15 = 115. Three applications would have given 145 coins and 6 tickets.
    EXPECT_EQ(data.moneyOnAccount, 115);
    EXPECT_EQ(data.ticketsOnAccount, 4);
}

TEST_F(ProtocolTest, AWrongSignatureOrPasswordChangesNothing) {
    RegisterAccount();
    // Built directly instead of through NewRequest, because the form has to be altered before
    // anything is sent.
    auto forged = std::make_shared<AskServerToEarn>(0, 500);
    for (auto& [name, value] : forged->form) {
        // Overwrites the value in place, so the form still has exactly one signature and its other
        // fields are untouched.
        if (name == "signature") value = Crypto::HmacSha256Base64("XXXX", "ticket=0&gold=500");
    }
    forged->PerfromWebRequest();
    auto outcome = Resolve(forged);
    EXPECT_EQ(outcome->fail, "bad signature");
    // Four re-sends after the first attempt, so the server refused the request five times before
    // the failure was reported.
    EXPECT_EQ(forged->retryCount, 4);
    EXPECT_EQ(Balances().moneyOnAccount, 100);

    int32_t password = credentials->Password();
    // The remainder keeps the wrong password in the valid range: 999999 becomes 0. The result
    // always differs from the real one.
    credentials->SetPassword((password + 1) % 1000000);
    // The forged earn's attempts were failures as well; without this reset the count of 1 checked
    // below would include them.
    owner.ResetCounters();
    auto denied = Run<FetchGameServer>(true);
    EXPECT_EQ(denied->fail, "access denied");
    EXPECT_EQ(owner.replacedServer, 0);
    EXPECT_EQ(owner.connectionErrorsCount, 1);
    EXPECT_EQ(owner.connectionProblem, MainWebServerPromise::kServerSideError);
    // The earn's re-sends count as wrong passwords too: past the free ones the account waits,
    // and while it does even the right password is turned away.
    EXPECT_EQ(Run<AskServerToEarn>(0, 5)->fail, "too many failed logins, try again later");
    credentials->SetPassword(password);
    EXPECT_EQ(Run<FetchGameServer>(true)->fail, "too many failed logins, try again later");
    // The account is being turned away, so Balances() would fail here. The backend's own command
    // reads the record straight from the database file.
    CommandResult show = RunCommand(
        {BackendProgram(), "show", "--db", backend.DbPath().string(), "--uid", std::to_string(credentials->Uid())});
    Json shown = ParseJson(show.out).value_or(Json());
    EXPECT_EQ(shown["moneyOnAccount"], 100) << show.out << show.err;
    // Six sends carried the wrong password, one from the fetch and five from the earn, yet the
    // count stops at 4: attempts turned away during the wait are not added.
    EXPECT_EQ(shown["loginThrottle"]["failures"], 4);
}

TEST_F(ProtocolTest, APaidChoiceIsChargedOnce) {
    RegisterAccount();
    auto price = Run<FetchChoicePrice>(7);
    EXPECT_EQ(price->success, "30");
    // The second payment for the same choice must also report success, so a player who repeats it
    // is not stopped, but it must not charge again.
    for (int i = 0; i < 2; ++i) {
        auto paid = Run<MakeChoice>(7);
        EXPECT_EQ(paid->successes, 1);
        EXPECT_EQ(paid->success, "");
    }
    GameServerData data = Balances();
    // 100 - 30 = 70; a second charge would have left 40. The choice is also listed once, not
    // twice.
    EXPECT_EQ(data.moneyOnAccount, 70);
    EXPECT_EQ(data.paidChoicesMade, std::vector<int32_t>{7});

    EXPECT_EQ(Run<MakeChoice>(8)->fails, 1);  // 500 coins
    EXPECT_EQ(Run<FetchChoicePrice>(99)->fails, 1);
    EXPECT_EQ(Run<MakeChoice>(99)->fails, 1);
    EXPECT_EQ(Run<MakeChoice>(9)->successes, 1);  // free
    // Neither the refused choices nor the free one moved the balance.
    EXPECT_EQ(Balances().moneyOnAccount, 70);
}

TEST_F(ProtocolTest, ATicketCannotBeSpentWhenNoneIsLeft) {
    RegisterAccount();
    // A new account has three tickets and each request spends one, so these three take it to
    // exactly zero.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Run<MakeTicket>()->successes, 1);
    auto none = Run<MakeTicket>();
    EXPECT_EQ(none->fails, 1);
    EXPECT_EQ(none->fail, "not enough tickets");
    // The refused fourth request leaves 0; the balance does not go negative.
    EXPECT_EQ(Balances().ticketsOnAccount, 0);
}

TEST_F(ProtocolTest, AchievementsAreProposedThenEarnedWithTheirRewardOnce) {
    RegisterAccount();
    // The two flags select the action: the first proposes, the second earns, as the logged
    // "action" values below show.
    EXPECT_EQ(Run<GetAchievement>(17, true, false)->successes, 1);
    GameServerData data = Balances();
    EXPECT_EQ(data.proposedAchievements, std::vector<int32_t>{17});
    // HasAchievement already says yes for one that is merely proposed, while the reward is not
    // paid until it is earned.
    EXPECT_TRUE(data.HasAchievement(17));
    EXPECT_EQ(data.moneyOnAccount, 100);

    for (int i = 0; i < 2; ++i) EXPECT_EQ(Run<GetAchievement>(17, false, true)->successes, 1);
    EXPECT_EQ(Run<GetAchievement>(1011, false, true)->successes, 1);  // earned outright
    EXPECT_EQ(Run<GetAchievement>(17, true, false)->successes, 1);    // proposing a held one
    data = Balances();
    // Earning 17 moved it out of the proposed list, and proposing it again afterwards did not put
    // it back.
    EXPECT_EQ(data.achievements, (std::vector<int32_t>{17, 1011}));
    EXPECT_TRUE(data.proposedAchievements.empty());
    // Achievement 17 pays 25 and 1011 pays 40, so the total is 165. Paying 17 for both earn calls
    // would have given 190.
    EXPECT_EQ(data.moneyOnAccount, 100 + 25 + 40);

    // Every call is logged, including the two that changed nothing: one proposal, two earns of 17,
    // the earn of 1011 and the late proposal.
    ASSERT_EQ(events->sent.size(), 5u);
    EXPECT_EQ(events->sent[0].type, LogType::ACHIVEMENT_UNLOCKED);
    EXPECT_EQ(events->sent[0].dataJson, R"({"achievement":17,"action":"propose"})");
    EXPECT_EQ(events->sent[1].dataJson, R"({"achievement":17,"action":"earn"})");
}

TEST_F(ProtocolTest, TheDailyRewardIsClaimedOnceADay) {
    RegisterAccount();
    // The first number is the reward day reached so far; the second is 1 while a claim is open.
    // After the claim below the answer turns from "0,1" to "1,0".
    EXPECT_EQ(Run<FetchDailyReward>()->success, "0,1");
    EXPECT_EQ(Run<ClaimDailyReward>()->successes, 1);
    EXPECT_EQ(Run<FetchDailyReward>()->success, "1,0");
    EXPECT_EQ(Run<ClaimDailyReward>()->fails, 1);
    GameServerData data = Balances();
    EXPECT_EQ(data.dailyRewardDay, 1);
    // One reward of 10 coins on top of the starting 100; the refused second claim added nothing.
    EXPECT_EQ(data.moneyOnAccount, 110);
    EXPECT_FALSE(data.dailyRewardsLastClaimedDay.empty());
}

TEST_F(ProtocolTest, APromoCodeIsRedeemedOncePerAccount) {
    RegisterAccount();
    // The surrounding spaces and the lower case do not matter: the code is recorded as "WELCOME",
    // so the next line counts as a second use.
    EXPECT_EQ(Run<GetPromocode>(" welcome ")->successes, 1);
    EXPECT_EQ(Run<GetPromocode>("WELCOME")->fails, 1);
    EXPECT_EQ(Run<GetPromocode>("NOPE")->fails, 1);
    GameServerData data = Balances();
    // The code is worth 50 coins and 2 tickets, paid once: 100 + 50 and 3 + 2.
    EXPECT_EQ(data.moneyOnAccount, 150);
    EXPECT_EQ(data.ticketsOnAccount, 5);
    EXPECT_EQ(data.promocodes, std::vector<std::string>{"WELCOME"});
    // Registering again switches the credentials to a new account, for which the code is still
    // unused.
    RegisterAccount();
    EXPECT_EQ(Run<GetPromocode>("WELCOME")->successes, 1);
}

TEST_F(ProtocolTest, UploadsReplaceTheServersCopies) {
    RegisterAccount();
    owner.clientData.likedStories = {"story_a"};
    EXPECT_TRUE(Run<UpdateGameClientToServer>()->Done());
    EXPECT_FALSE(owner.clientData.lastSaveDate.empty());
    // The player's own uploads keep the version, so the next one is not taken for an old copy.
    EXPECT_EQ(Balances().syncVersion, 0);
    owner.clientData.likedStories = {"story_a", "story_b"};
    EXPECT_EQ(Run<UpdateGameClientToServer>()->successes, 1);
    // Emptied so that the two stories checked below must come from the server.
    owner.clientData = GameClientData{};
    EXPECT_EQ(Run<FetchGameClient>(true)->successes, 1);
    EXPECT_EQ(owner.clientData.likedStories, (std::vector<std::string>{"story_a", "story_b"}));
    EXPECT_EQ(owner.clientData.syncVersion, 0);

    // A copy older than the server's (after an operator's restore) is refused; the refusal is
    // not a connection problem.
    CommandResult restored = RunCommand({BackendProgram(), "restore", "--db", backend.DbPath().string(), "--uid",
                                         std::to_string(credentials->Uid()), "--file", WriteBackup()});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    owner.ResetCounters();
    // The local copy still has version 0 while the restore raised the server's to 1, so this
    // upload counts as the older one.
    EXPECT_EQ(Run<UpdateGameClientToServer>()->fails, 1);
    EXPECT_EQ(owner.connectionErrorsCount, 0);
    EXPECT_EQ(Balances().syncVersion, 1);
    // Besides the restored stories, this fetch brings the current version into the local copy,
    // without which the next upload would be refused too.
    EXPECT_EQ(Run<FetchGameClient>(true)->successes, 1);
    EXPECT_EQ(owner.clientData.likedStories, std::vector<std::string>{"restored"});

    // A player with many saves: megabytes of client data go up and come back whole.
    GameClientData large = owner.clientData;
    // Just the stories are cleared. The copy keeps the version it was fetched with, so the server
    // accepts it.
    large.likedStories.clear();
    // Stops at 32768 entries, since 32768 * 64 is 2 MiB. Every entry has at least 65 characters,
    // so the text is sure to pass the size checked below.
    for (int i = 0; large.likedStories.size() * 64 < 2 * 1024 * 1024; ++i) {
        // The tail holds characters that JSON or form encoding must escape, so a slip in either
        // shows up as a changed story name.
        large.likedStories.push_back("story-" + std::to_string(i) + "-" + std::string(50, 'x') + "-\"&=%+ ");
    }
    owner.clientData = large;
    ASSERT_GE(RecordToJsonText(large).size(), 2u * 1024 * 1024);
    EXPECT_EQ(Run<UpdateGameClientToServer>()->successes, 1);
    owner.clientData = GameClientData{};
    EXPECT_EQ(Run<FetchGameClient>(true)->successes, 1);
    EXPECT_EQ(owner.clientData.likedStories, large.likedStories);

    // A separate copy: `owner` keeps its old name until the fetch, so reading "Neo" there proves
    // the round trip.
    ProfilePublicData profile = owner.profilePublic;
    profile.username = "Neo";
    EXPECT_TRUE(Run<UpdateProfilePublicData>(profile)->Done());
    EXPECT_EQ(Run<FetchProfilePublic>(true)->successes, 1);
    EXPECT_EQ(owner.profilePublic.username, "Neo");
    owner.profilePublic.SelectedIcon = "cat";
    EXPECT_TRUE(Run<UpdateProfilePublicData>()->Done());  // the owner's own profile
    owner.profilePublic = ProfilePublicData{};
    EXPECT_EQ(Run<FetchProfilePublic>(true)->successes, 1);
    EXPECT_EQ(owner.profilePublic.SelectedIcon, "cat");
}

TEST_F(ProtocolTest, ADeletedAccountIsGoneAndANewOneStartsAfresh) {
    int32_t uid = RegisterAccount();
    int32_t password = credentials->Password();
    // Moves the balance off its starting value, so the 100 coins checked at the end cannot be the
    // old account's.
    Run<AskServerToEarn>(0, 40);
    EXPECT_EQ(Run<DeleteAccount>()->successes, 1);
    EXPECT_EQ(credentials->Uid(), -1);
    EXPECT_EQ(credentials->Password(), -1);
    EXPECT_EQ(owner.localDeletes, 1);
    EXPECT_EQ(owner.fullReloads, 1);
    EXPECT_EQ(owner.startScenes, 1);

    // Deletion reset the local credentials, so the old ones are put back to ask the server itself,
    // which no longer accepts them.
    credentials->SetUid(uid);
    credentials->SetPassword(password);
    EXPECT_EQ(Run<FetchGameServer>(true)->fail, "access denied");

    credentials->Reset();
    int32_t again = RegisterAccount();
    EXPECT_NE(again, uid);
    GameServerData data = Balances();
    EXPECT_EQ(data.moneyOnAccount, 100);
    EXPECT_EQ(data.ticketsOnAccount, 3);
}

TEST_F(ProtocolTest, AnIdentityLinkedFromTwoDevicesLeadsBothToOneAccount) {
    // Device A links its account to a VK identity.
    int32_t uidA = RegisterAccount();
    int32_t passwordA = credentials->Password();
    // Gives account A 111 coins. A new account has 100, so the balance tells later which account
    // is being read.
    Run<AskServerToEarn>(0, 11);
    OAuth vk(loginType::VK);
    // From here until OnDisable the object reacts to raised deep links; the test never calls it
    // directly.
    vk.OnEnable();
    std::string link = SignInDeepLink("/login/vkauth.html", "vk-alice");
    ASSERT_FALSE(link.empty());
    DeepLinks::Activated().Raise(link);
    // The sign-in sends its own requests and gives the test no outcome to wait for, so reaching
    // the start scene marks its end. The counter is not reset in between, hence 2 for device B.
    ASSERT_TRUE(PumpUntil([&] { return owner.startScenes == 1; }));
    EXPECT_EQ(credentials->Uid(), uidA);
    EXPECT_EQ(credentials->Password(), passwordA);
    EXPECT_EQ(owner.localDeletes, 1);
    EXPECT_EQ(owner.fullReloads, 1);
    EXPECT_EQ(Run<FetchProfilePrivate>(true)->successes, 1);
    EXPECT_EQ(owner.profilePrivate.vk_id, "vk-alice");

    // Device B, with an account of its own, signs in with the same identity.
    auto deviceA = credentials;
    auto deviceB = std::make_shared<MemoryAccountCredentials>();
    // Switching devices takes two steps: the installed credentials are what the client uses, and
    // the `credentials` member is what the fixture's helpers use. They must point to the same
    // object.
    credentialsInstalled.emplace(deviceB);
    credentials = deviceB;
    int32_t uidB = RegisterAccount();
    ASSERT_NE(uidB, uidA);
    DeepLinks::Activated().Raise(SignInDeepLink("/login/vkauth.html", "vk-alice"));
    ASSERT_TRUE(PumpUntil([&] { return owner.startScenes == 2; }));
    EXPECT_EQ(deviceB->Uid(), uidA);
    // Read with device B's credentials, yet it shows A's 111 coins and not the 100 of B's former
    // account.
    EXPECT_EQ(Balances().moneyOnAccount, 111);

    // Both devices now speak for account A, each with its own password.
    credentialsInstalled.emplace(deviceA);
    credentials = deviceA;
    EXPECT_EQ(Balances().moneyOnAccount, 111);
    EXPECT_NE(deviceA->Password(), deviceB->Password());

    // The first deep link once more: its token is used up, nothing switches.
    owner.ResetCounters();
    DeepLinks::Activated().Raise(link);
    // A refused sign-in never reaches the start scene, so the test waits for the counted error
    // instead.
    ASSERT_TRUE(PumpUntil([&] { return owner.connectionErrorsCount == 1; }));
    EXPECT_EQ(owner.startScenes, 0);
    EXPECT_EQ(deviceA->Uid(), uidA);
    // The deep link event is reached through a static function and shared, so the local object
    // stops listening before it is destroyed.
    vk.OnDisable();
}

}  // namespace
}  // namespace lumen::testing
