// Any sequence of requests to the game server's handlers, one a line:
//
//   [!][@]endpoint?url-encoded-fields  a request as account A (or B with "@"); the client
//                                    word, uid and password are added after the fields (a field
//                                    given first wins), and an earn without a "signature"
//                                    gets the right one; "$TOKEN" in a value is the last token;
//                                    "!" sends it to a second server on the same database whose
//                                    earns are open (applied as sent, as for load tests)
//   issue KIND ID                    a sign-in page hands out a token
//   +SECONDS                         the clock moves on
//
// After every request: one of answer and error, never an internal error; balances never
// below zero and always the sum of the ledger; an earn changes the balance by its amounts once
// per operation id on the whole server; the records the server hands back are JSON objects; a sign-in answer's
// credentials open that account; a new account starts with the server's own balances; a slot
// or a pass is sold exactly as the purchase rules say (the served menu's stories and passes, the
// next of two slots at 100 x its number, a pass once at 500), and a refusal by those rules
// changes nothing. The economy rules, written again from what a player is told: an earn that
// adds to a balance without buying anything is applied only when a reward pays it (tickets
// alone: back up to 3, one per 2 hours short; 0 tickets and 2 coins: an ad, 3 at once and one
// more per 2 hours since the first; otherwise a newcomer day's amounts, once, from that day
// on, within 7 days of registering, with a paid choice on record for a paid-choice day; never
// for a cosmetic); an earn answered with an error changes no balance.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/content_catalog.h"
#include "backend/form_fields.h"
#include "backend/game_service.h"
#include "fuzz_support.h"
#include "platform/crypto.h"
#include "storage/account_records.h"
#include "storage/sqlite_storage.h"

namespace {

namespace fs = std::filesystem;
using namespace lumen;
using namespace lumen::backend;

constexpr const char* kWord = "Word";
// A fresh database after this many inputs keeps the file small and old state from piling up.
constexpr int kInputsPerDatabase = 5000;
// The served menu: two stories, one with a pass, and an object without a tag.
constexpr const char* kMenu =
    R"({"StoryData": [{"storyTAG": "NIGHTCHIME", "passKeyword": ""}, {"storyTAG": "FOX", "passKeyword": "FOXPASS"},)"
    R"( {"passKeyword": "NOSTORY"}, 7]})";
const std::vector<std::string> kMenuStories = {"NIGHTCHIME", "FOX"};
const std::vector<std::string> kMenuPasses = {"FOXPASS", "NOSTORY"};
// What the purchase rules refuse with.
const std::vector<std::string> kRuleRefusals = {"one purchase at a time", "wrong price", "unknown story",
                                                "no more slots for this story", "unknown pass"};
// The newcomer days: amounts none of the narrower rules pays, so an award names its rule; day 6
// has a task the game does not count and can never be paid.
constexpr const char* kNewcomer =
    R"({"days": [)"
    R"({"day": 1, "type": "END_STORY", "maxTaskProgress": 1, "ticketReward": 1, "goldReward": 5},)"
    R"({"day": 2, "type": "FREE_CHOICE", "maxTaskProgress": 3, "goldReward": 10},)"
    R"({"day": 3, "type": "PAID_CHOICE", "maxTaskProgress": 1, "goldReward": 15},)"
    R"({"day": 6, "type": "DANCE", "maxTaskProgress": 1, "goldReward": 30},)"
    R"({"day": 7, "type": "END_STORY", "maxTaskProgress": 3, "ticketReward": 2, "goldReward": 50}]})";
struct Day {
    int day;
    const char* type;
    int32_t tickets, coins;
};
constexpr Day kDays[] = {{1, "END_STORY", 1, 5},
                         {2, "FREE_CHOICE", 0, 10},
                         {3, "PAID_CHOICE", 0, 15},
                         {6, "DANCE", 0, 30},
                         {7, "END_STORY", 2, 50}};
using Time = std::chrono::system_clock::time_point;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
// The clocks of the rules give the claimant this much.
constexpr seconds kGrace{30};

struct Account {
    int64_t uid = -1;
    std::string password;
    // What the rules have paid the account, as the harness saw it.
    Time registered;
    std::optional<Time> ticketsShortSince;
    int adsPaid = 0;
    std::optional<Time> firstAd;
    int newcomerDaysPaid = 0;  // bit (day - 1)
};

struct Balances {
    int64_t coins = 0;
    int64_t tickets = 0;
    bool operator==(const Balances&) const = default;
};

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class Server {
public:
    Server() {
        const fs::path content = fuzz::ScratchFolder() / "content";
        WriteFile(content / "server/prices.json", R"({"choicePrices": {"7": 30, "8": 0, "9": 2147483647}})");
        WriteFile(content / "server/promocodes.json",
                  R"({"SPRING": {"coins": 50, "tickets": 1}, "HUGE": {"coins": 2147483647, "tickets": 2147483647}})");
        WriteFile(content / "release/lumenhall/profile/profile.json",
                  R"({"UserAchievements": [{"Achievements": [{"AchievementId": 1, "CostOfReward": 25},)"
                  R"( {"AchievementId": 2, "CostOfReward": 2147483647}]}]})");
        WriteFile(
            content / "release/lumenhall/promo/daily_reward.json",
            R"({"tiers": [{"firstDay": 0, "lastDay": 2, "reward": 10}, {"firstDay": 3, "lastDay": 99, "reward": 30}]})");
        WriteFile(content / "release/lumenhall/menu.json", kMenu);
        WriteFile(content / "release/lumenhall/promo/newcomer.json", kNewcomer);
        catalog_ = std::make_unique<ContentCatalog>(content, "release/lumenhall");
        Reset();
    }

    ~Server() { Close(); }

    void Reset() {
        Close();
        const fs::path db = fuzz::ScratchFolder() / "db.sqlite";
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db.string() + suffix);
        storage_ = SqliteStorage::Open(db.string());
        ServiceSettings settings;
        settings.clientWord = kWord;
        settings.serverSecret = "secret";
        settings.signInTokenLifetime = std::chrono::seconds(600);
        service_ = std::make_unique<GameService>(*storage_, *catalog_, settings, [this] { return now_; });
        settings.openEarns = true;
        openService_ = std::make_unique<GameService>(*storage_, *catalog_, settings, [this] { return now_; });
        if (sqlite3_open_v2(db.c_str(), &reader_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            fuzz::Fail("cannot open the database to check it");
        }
        accounts_[0] = Register("42");
        accounts_[1] = Register("7");
        operations_.clear();
        inputs_ = 0;
    }

    void Run(std::string_view input) {
        if (++inputs_ > kInputsPerDatabase) Reset();
        token_.clear();
        size_t start = 0;
        while (start <= input.size()) {
            size_t end = input.find('\n', start);
            if (end == std::string_view::npos) end = input.size();
            Line(input.substr(start, end - start));
            start = end + 1;
        }
    }

private:
    void Close() {
        if (reader_) sqlite3_close(reader_);
        reader_ = nullptr;
        service_.reset();
        openService_.reset();
        storage_.reset();
    }

    Account Register(const std::string& password) {
        ResponseData r = service_->Handle("register", {{"syncmess", kWord}, {"password", password}});
        auto uid = ParseInt64(r.answer);
        if (!uid) fuzz::Fail("registration failed: " + r.error);
        return {*uid, password, now_};
    }

    void Line(std::string_view line) {
        if (line.empty()) return;
        if (line.front() == '+') {
            auto seconds = ParseInt32(line.substr(1));
            if (seconds && *seconds >= 0) now_ += std::chrono::seconds(*seconds);
            return;
        }
        if (line.rfind("issue ", 0) == 0) {
            std::string_view rest = line.substr(6);
            const size_t space = rest.find(' ');
            if (space == std::string_view::npos) return;
            token_ = service_->IssueSignInToken(rest.substr(0, space), rest.substr(space + 1));
            return;
        }
        const bool open = line.front() == '!';
        if (open) line.remove_prefix(1);
        const bool asB = !line.empty() && line.front() == '@';
        if (asB) line.remove_prefix(1);
        const size_t question = line.find('?');
        const std::string endpoint(line.substr(0, question));
        FormFields form =
            DecodeForm(question == std::string_view::npos ? std::string_view() : line.substr(question + 1));
        for (auto& [name, value] : form) {
            for (size_t at; (at = value.find("$TOKEN")) != std::string::npos;) value.replace(at, 6, token_);
        }
        Request(endpoint, std::move(form), asB ? 1 : 0, open ? *openService_ : *service_);
    }

    void Request(const std::string& endpoint, FormFields form, int who, GameService& service) {
        // A copy: a deletion replaces the account in its slot.
        const Account account = accounts_[who];
        if (endpoint == "earnData" && !FindField(form, "signature")) Sign(form);
        form.emplace_back("syncmess", kWord);
        form.emplace_back("uid", std::to_string(account.uid));
        form.emplace_back("password", account.password);

        const Balances beforeA = BalancesOf(accounts_[0].uid), beforeB = BalancesOf(accounts_[1].uid);
        const std::string* opId = FindField(form, "op_id");
        const bool sentAsAccount = *FindField(form, "uid") == std::to_string(account.uid);
        // The account the request names, which fields given first may make the other one.
        int target = -1;
        for (int i : {0, 1}) {
            if (*FindField(form, "uid") == std::to_string(accounts_[i].uid)) target = i;
        }
        const bool forA = target == 0;
        const bool purchase = endpoint == "earnData" && sentAsAccount && ClaimsPurchase(form);
        const bool reward = endpoint == "earnData" && target >= 0 && &service == service_.get() &&
                            !ClaimsPurchase(form) && opId && !operations_.count(*opId) && ClaimsReward(form);
        const std::optional<AccountServerData> held = purchase ? ServerData(account) : std::nullopt;
        const std::optional<AccountServerData> heldByTarget = reward ? ServerData(accounts_[target]) : std::nullopt;
        const ResponseData r = endpoint == "log" ? service.HandleLog(form) : service.Handle(endpoint, form);

        fuzz::Expect(r.answer.empty() != r.error.empty(), "an answer with both or neither of answer and error");
        fuzz::Expect(r.error != "internal error" && r.error != GameService::kServerBusy,
                     endpoint + " failed inside: " + r.error);
        auto envelope = RecordFromJsonText<ResponseData>(RecordToJsonText(r));
        fuzz::Expect(envelope && envelope->error.empty() == r.error.empty(), "the envelope does not read back");
        for (const Account& a : accounts_) CheckLedger(a.uid);

        if (r.error == GameService::kOperationUsed) {
            auto seen = opId ? operations_.find(*opId) : operations_.end();
            fuzz::Expect(seen == operations_.end() || target < 0 || seen->second.uid != accounts_[target].uid,
                         "an operation was refused to the account that applied it");
        }
        if (purchase && held) CheckPurchase(form, *held, r, ServerData(account));
        const Balances afterA = BalancesOf(accounts_[0].uid), afterB = BalancesOf(accounts_[1].uid);
        if (endpoint == "earnData" && !r.error.empty()) {
            fuzz::Expect(afterA == beforeA && afterB == beforeB, "an earn answered with an error changed a balance");
        }
        if (heldByTarget) CheckReward(form, accounts_[target], forA ? beforeA : beforeB, *heldByTarget, r);
        for (Account& a : accounts_) NoteTickets(a);
        if (!r.error.empty()) return;
        if (endpoint == "earnData" && target >= 0 && opId) {
            CheckEarn(form, *opId, accounts_[target].uid, r.answer, forA ? beforeA : beforeB, forA ? afterA : afterB);
            fuzz::Expect((forA ? afterB : afterA) == (forA ? beforeB : beforeA), "an earn changed another account");
        }
        if (endpoint == "deleteAccount" && target >= 0) {
            // The next requests need an account to work on.
            Account& slot = accounts_[target];
            fuzz::Expect(Query("SELECT COUNT(*) FROM accounts WHERE uid = " + std::to_string(slot.uid)) == 0,
                         "a deleted account is still there");
            slot = Register(slot.password);
            NoteTickets(slot);
            return;
        }
        const std::string* action = FindField(form, "action");
        const bool fetch = endpoint == "privateProfileData" || endpoint == "publicProfileData" ||
                           endpoint == "gameServerData" ||
                           (endpoint == "gameClientData" && action && *action == "fetch");
        if (fetch) {
            auto record = ParseJson(r.answer);
            fuzz::Expect(record && record->is_object(), endpoint + " answered a record that is no JSON object");
        }
        if (endpoint == "register") CheckNewAccount(r.answer, *FindField(form, "password"));
        if (endpoint == "addVkLogin" || endpoint == "addGplayLogin" || endpoint == "addAppleLogin") {
            CheckSignInAnswer(r.answer);
        }
    }

    // The signature a client makes over the fields as they are sent.
    static void Sign(FormFields& form) {
        const std::string* ticket = FindField(form, "ticket");
        const std::string* gold = FindField(form, "gold");
        const std::string* opId = FindField(form, "op_id");
        if (!ticket || !gold || !opId) return;
        std::string canonical = "ticket=" + *ticket + "&gold=" + *gold;
        for (const char* name : {"slotsStoryTAG", "etude_definition", "profileElement"}) {
            if (const std::string* value = FindField(form, name)) canonical += std::string("&") + name + "=" + *value;
        }
        canonical += "&op_id=" + *opId;
        form.emplace_back("signature", Crypto::HmacSha256Base64(kWord, canonical));
    }

    // An operation id is applied once per server: the same answer to its own account's
    // re-sends, nothing changed.
    void CheckEarn(const FormFields& form, const std::string& opId, int64_t uid, const std::string& answer,
                   const Balances& before, const Balances& after) {
        auto seen = operations_.find(opId);
        if (seen != operations_.end()) {
            fuzz::Expect(seen->second.uid == uid, "an operation of one account was applied on another");
            fuzz::Expect(answer == seen->second.answer, "a re-sent earn got another answer");
            fuzz::Expect(after == before, "a re-sent earn was applied again");
            return;
        }
        operations_.emplace(opId, Operation{uid, answer});
        const Balances wanted{before.coins + *ParseInt32(*FindField(form, "gold")),
                              before.tickets + *ParseInt32(*FindField(form, "ticket"))};
        fuzz::Expect(after == wanted, "an earn changed the balance by other amounts than its own");
    }

    static bool Names(const FormFields& form, const char* field) {
        const std::string* value = FindField(form, field);
        return value && !value->empty();
    }

    static bool ClaimsPurchase(const FormFields& form) {
        return Names(form, "slotsStoryTAG") || Names(form, "etude_definition");
    }

    static bool Holds(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    std::optional<AccountServerData> ServerData(const Account& account) {
        ResponseData r = service_->Handle(
            "gameServerData",
            {{"syncmess", kWord}, {"uid", std::to_string(account.uid)}, {"password", account.password}});
        return r.error.empty() ? RecordFromJsonText<AccountServerData>(r.answer) : std::nullopt;
    }

    static int32_t SlotsOf(const AccountServerData& data, const std::string& story) {
        for (const StorySlots& slots : data.storySlotsInfo) {
            if (slots.storyTAG == story) return slots.slotsCount;
        }
        return 0;
    }

    // The rules, written again from what a player is told: whether this new request may buy
    // what it names.
    static bool RulesAllow(const FormFields& form, const AccountServerData& data) {
        const std::string *ticketText = FindField(form, "ticket"), *goldText = FindField(form, "gold");
        if (!ticketText || !goldText) return false;
        auto ticket = ParseInt32(*ticketText);
        auto gold = ParseInt32(*goldText);
        const bool slot = Names(form, "slotsStoryTAG"), pass = Names(form, "etude_definition");
        if (!ticket || !gold || *ticket != 0 || (slot && pass) || Names(form, "profileElement")) return false;
        if (slot) {
            const std::string& story = *FindField(form, "slotsStoryTAG");
            const int32_t owned = SlotsOf(data, story);
            return Holds(kMenuStories, story) && owned >= 0 && owned < 2 && *gold == -100 * (owned + 1);
        }
        const std::string& keyword = *FindField(form, "etude_definition");
        return Holds(kMenuPasses, keyword) && !Holds(data.passKeywords, keyword) && *gold == -500;
    }

    void CheckPurchase(const FormFields& form, const AccountServerData& before, const ResponseData& r,
                       const std::optional<AccountServerData>& after) {
        const std::string* opId = FindField(form, "op_id");
        if (!opId || operations_.count(*opId) || !after) return;  // a re-send answers as before
        const bool allowed = RulesAllow(form, before);
        if (r.error.empty()) {
            fuzz::Expect(allowed, "a purchase the rules refuse was sold");
            const std::string* story = FindField(form, "slotsStoryTAG");
            if (story && !story->empty()) {
                fuzz::Expect(SlotsOf(*after, *story) == SlotsOf(before, *story) + 1, "a sold slot was not added");
            } else {
                fuzz::Expect(Holds(after->passKeywords, *FindField(form, "etude_definition")),
                             "a sold pass is not the account's");
            }
        } else if (Holds(kRuleRefusals, r.error)) {
            fuzz::Expect(!allowed, "a purchase the rules allow was refused: " + r.error);
            fuzz::Expect(RecordToJsonText(*after) == RecordToJsonText(before),
                         "a refused purchase changed the account");
        }
    }

    // An earn the economy rules decide: no purchase named, some amount above zero.
    static bool ClaimsReward(const FormFields& form) {
        const std::string *ticketText = FindField(form, "ticket"), *goldText = FindField(form, "gold");
        if (!ticketText || !goldText) return false;
        auto ticket = ParseInt32(*ticketText);
        auto gold = ParseInt32(*goldText);
        return ticket && gold && (*ticket > 0 || *gold > 0);
    }

    // Whether the rules pay this new earn (answered r), and what the account has been paid then.
    void CheckReward(const FormFields& form, Account& account, const Balances& before, const AccountServerData& held,
                     const ResponseData& r) {
        const int32_t ticket = *ParseInt32(*FindField(form, "ticket"));
        const int32_t gold = *ParseInt32(*FindField(form, "gold"));
        const bool ad = ticket == 0 && gold == 2;
        // Refusals the first ad and the first ticket short can never get.
        if (ad && account.adsPaid == 0) {
            fuzz::Expect(r.error.rfind("no rewarded ad left", 0) != 0, "the first ad was refused as none left");
        }
        if (ticket > 0 && gold == 0 && before.tickets < 3) {
            fuzz::Expect(r.error.rfind("tickets come back only while", 0) != 0,
                         "tickets short were refused as not short");
        }
        if (!r.error.empty()) return;
        fuzz::Expect(!Names(form, "profileElement"), "a cosmetic was paid as a reward");
        if (ticket > 0 && gold == 0) {
            const auto steps = account.ticketsShortSince ? (now_ - *account.ticketsShortSince + kGrace) / hours(2) : 0;
            fuzz::Expect(before.tickets + ticket <= 3, "tickets came back past 3");
            fuzz::Expect(ticket <= steps, "tickets came back sooner than one per 2 hours short");
            account.ticketsShortSince = now_;
            return;
        }
        if (ad) {
            // Each ad back costs 2 hours from the first; each restart of the clock may give away
            // the grace once.
            const int64_t back = account.firstAd ? (now_ - *account.firstAd + kGrace) / (minutes(120) - kGrace) : 0;
            fuzz::Expect(account.adsPaid < 3 + back, "more ads paid than come back");
            ++account.adsPaid;
            if (!account.firstAd) account.firstAd = now_;
            return;
        }
        const Day* day = nullptr;
        for (const Day& d : kDays) {
            if (d.tickets == ticket && d.coins == gold) day = &d;
        }
        fuzz::Expect(day != nullptr, "an earn no reward pays was applied");
        const int bit = 1 << (day->day - 1);
        const auto since = now_ - account.registered;
        fuzz::Expect(!(account.newcomerDaysPaid & bit), "a newcomer day was paid twice");
        fuzz::Expect(since < hours(24 * 7), "a newcomer day was paid after the promo");
        fuzz::Expect((since + kGrace) / hours(24) + 1 >= day->day, "a newcomer day was paid before it came");
        fuzz::Expect(std::string_view(day->type) != "DANCE", "a newcomer day with an uncounted task was paid");
        if (std::string_view(day->type) == "PAID_CHOICE") {
            fuzz::Expect(!held.paidChoicesMade.empty(), "a paid-choice day was paid without a paid choice");
        }
        account.newcomerDaysPaid |= bit;
    }

    // The rules count recovery from when the tickets fell short; reaching 3 ends the count.
    void NoteTickets(Account& account) {
        if (Query("SELECT COUNT(*) FROM accounts WHERE uid = " + std::to_string(account.uid)) == 0) return;
        const int64_t tickets = BalancesOf(account.uid).tickets;
        if (tickets >= 3)
            account.ticketsShortSince.reset();
        else if (!account.ticketsShortSince)
            account.ticketsShortSince = now_;
    }

    void CheckNewAccount(const std::string& answer, const std::string& password) {
        auto uid = ParseInt64(answer);
        fuzz::Expect(uid.has_value(), "a registration answered no account number");
        fuzz::Expect(BalancesOf(*uid) == Balances{100, 3}, "a new account did not start with the server's balances");
        ResponseData data = service_->Handle(
            "gameServerData", {{"syncmess", kWord}, {"uid", std::to_string(*uid)}, {"password", password}});
        fuzz::Expect(data.error.empty(), "a new account cannot sign in: " + data.error);
    }

    void CheckSignInAnswer(const std::string& answer) {
        const size_t comma = answer.find(',');
        fuzz::Expect(comma != std::string::npos, "a sign-in answer without uid and password");
        ResponseData data = service_->Handle(
            "gameServerData",
            {{"syncmess", kWord}, {"uid", answer.substr(0, comma)}, {"password", answer.substr(comma + 1)}});
        fuzz::Expect(data.error.empty(), "the credentials of a sign-in answer do not open the account: " + data.error);
    }

    int64_t Query(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(reader_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            fuzz::Fail("cannot check the database: " + std::string(sqlite3_errmsg(reader_)));
        }
        int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }

    Balances BalancesOf(int64_t uid) {
        const std::string where = " FROM accounts WHERE uid = " + std::to_string(uid);
        return {Query("SELECT coins" + where), Query("SELECT tickets" + where)};
    }

    void CheckLedger(int64_t uid) {
        if (Query("SELECT COUNT(*) FROM accounts WHERE uid = " + std::to_string(uid)) == 0) return;  // deleted
        const Balances balances = BalancesOf(uid);
        fuzz::Expect(balances.coins >= 0 && balances.tickets >= 0, "a balance below zero");
        const std::string where = " FROM ledger WHERE uid = " + std::to_string(uid);
        const Balances ledger{Query("SELECT COALESCE(SUM(coins), 0)" + where),
                              Query("SELECT COALESCE(SUM(tickets), 0)" + where)};
        fuzz::Expect(ledger == balances, "the balances are not the sum of the ledger");
    }

    std::unique_ptr<ContentCatalog> catalog_;
    std::unique_ptr<SqliteStorage> storage_;
    std::unique_ptr<GameService> service_;
    std::unique_ptr<GameService> openService_;
    sqlite3* reader_ = nullptr;
    Account accounts_[2];
    struct Operation {
        int64_t uid = -1;
        std::string answer;
    };
    std::map<std::string, Operation> operations_;
    std::string token_;
    // 2024-05-17 23:59:00 UTC, a minute before a new day of the daily reward.
    Time now_ = std::chrono::system_clock::from_time_t(1715990340);
    int inputs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static Server server;
    server.Run(fuzz::Text(data, size));
    return 0;
}
