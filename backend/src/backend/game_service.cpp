/*
 * Answers the game client's requests from storage and the content catalogue. Handle sends
 * "register" to Register and the other endpoints through Authenticated, which checks the client
 * word, the login throttles and the password and then runs the endpoint's handler, all its storage
 * work in one transaction. A handler that returns an error has its writes rolled back, so handlers
 * may write first and refuse later. Refused rewards and login counters must outlive that rollback
 * and are written in transactions of their own. HandleLog stands apart: it stores client events
 * without a sign-in.
 */
#include "backend/game_service.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

#include <fstream>

#include "backend/earn_rules.h"
#include "backend/form_fields.h"
#include "backend/purchase_rules.h"
#include "platform/debug_log.h"

namespace lumen::backend {
namespace {

// [SECTION] Helpers

ResponseData Answer(std::string text) { return {std::move(text), ""}; }
// An empty error text is what marks success for Authenticated, so the text given here must not be
// empty.
ResponseData Error(std::string text) { return {"", std::move(text)}; }
ResponseData Missing(std::string_view field) { return Error("missing field " + std::string(field)); }

std::tm Utc(std::chrono::system_clock::time_point t) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return tm;
}

/// "2024-05-17": the day the daily reward counts in.
std::string UtcDate(std::chrono::system_clock::time_point t) {
    std::tm tm = Utc(t);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// The same form that ParseUtcStamp reads back, always 20 characters for a four-digit year.
std::string UtcStamp(std::chrono::system_clock::time_point t) {
    std::tm tm = Utc(t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Sign-in tokens and their nonces are compared in seconds; the throttles and the economy records
// use the milliseconds below. Mixing the two would put times off by a factor of 1000.
int64_t EpochSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

int64_t EpochMilliseconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Client data and profiles: a player with many save slots reaches a few hundred KB.
constexpr size_t kMaxRecordBytes = 4 * 1024 * 1024;

/// A record sent as a field: it must be a JSON object. Absent: an empty object. The failure
/// names the field and why ("bad record profilepublic: json: nested deeper than 64 levels").
Result<Json> ObjectField(const FormFields& form, std::string_view name) {
    // An absent field gives an empty object, not a failure. A caller that would overwrite a stored
    // record with the result must check first that the field was sent.
    const std::string* text = FindField(form, name);
    if (!text) return Json::object();
    // The size is tested before parsing, so an oversized text costs no parse.
    if (text->size() > kMaxRecordBytes) return Failure{"bad record " + std::string(name) + ": larger than 4 MB"};
    Result<Json> json = ReadJson(*text);
    if (!json) return Failure{"bad record " + std::string(name) + ": " + json.error()};
    if (!json->is_object()) return Failure{"bad record " + std::string(name) + ": not an object"};
    return json;
}

// A missing member, one that is no integer and one outside 32 bits all give the fallback:
// 5000000000 reads as the fallback, not as a truncated number.
int32_t IntMemberOr(const Json& object, const char* key, int32_t fallback) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    int64_t value = it->get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return fallback;
    return int32_t(value);
}

/// "900 s", "1.5 s" of a span in milliseconds.
std::string Seconds(int64_t milliseconds) {
    std::string text = std::to_string(milliseconds / 1000);
    if (milliseconds % 1000 != 0) {
        // Adding 1000 keeps the leading zeros: 1050 ms has the rest 50, which becomes "1050", then
        // "050", and "05" once the end zeros are gone, so the result is "1.05 s". The rest is not
        // zero here, so the trimming loop stops before the text is empty.
        std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

constexpr size_t kMaxOpIdLength = 64;
constexpr size_t kMaxLogDataLength = 64 * 1024;
constexpr size_t kMaxItemLength = 256;

// The identity fields of the private profile: only a verified sign-in fills them.
constexpr const char* kIdentityKeys[] = {"vk_id", "gp_id", "apple_id"};

}  // namespace

// The file is opened again at each call, so the time can be changed while the server runs. It
// holds milliseconds since the epoch; a missing file, text that is no number, or a value of zero
// or less gives the system's time.
Clock ClockFromFile(std::string path) {
    return [path = std::move(path)] {
        std::ifstream in(path);
        int64_t milliseconds = 0;
        if (in >> milliseconds && milliseconds > 0) {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(milliseconds));
        }
        return std::chrono::system_clock::now();
    };
}

// [SECTION] Dispatch

GameService::GameService(Storage& storage, ContentCatalog& catalog, ServiceSettings settings, Clock clock)
    : storage_(storage),
      catalog_(catalog),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      keyring_(settings_.serverSecret),
      tokens_(keyring_, settings_.signInTokenLifetime) {
    using M = TransactionMode;
    // The mode is fixed per endpoint, before the action field is read, so an endpoint whose
    // "fetch" only reads still runs as Write if another of its actions writes. A handler listed as
    // Read must not store anything. Both achievement endpoints share one handler, which goes by
    // the action alone.
    endpoints_ = {
        {"privateProfileData", {&GameService::PrivateProfile, M::Read}},
        {"publicProfileData", {&GameService::PublicProfile, M::Read}},
        {"gameServerData", {&GameService::ServerData, M::Read}},
        {"gameClientData", {&GameService::ClientData, M::Write}},
        {"publicProfileDataUpdate", {&GameService::UpdatePublicProfile, M::Write}},
        {"earnData", {&GameService::Earn, M::Write}},
        {"achievementsData", {&GameService::Achievement, M::Write}},
        {"proposedAchievementsData", {&GameService::Achievement, M::Write}},
        {"dailyReward", {&GameService::DailyReward, M::Write}},
        {"priceData", {&GameService::Price, M::Write}},
        {"getPromocode", {&GameService::Promocode, M::Write}},
        {"deleteAccount", {&GameService::DeleteAccount, M::Write}},
        {"addAppleLogin", {&GameService::AddAppleLogin, M::Write}},
        {"addGplayLogin", {&GameService::AddGplayLogin, M::Write}},
        {"addVkLogin", {&GameService::AddVkLogin, M::Write}},
        {"shopTimedPacks", {&GameService::ShopTimedPacks, M::Read}},
    };
}

bool GameService::HasEndpoint(std::string_view endpoint) const {
    // "register" is not in the table because it has no account to sign in to; Handle treats it
    // separately in the same way.
    return endpoint == "register" || endpoints_.find(endpoint) != endpoints_.end();
}

std::chrono::system_clock::time_point GameService::Now() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

bool GameService::ClientWordMatches(const FormFields& form) const {
    const std::string* word = FindField(form, "syncmess");
    // An empty word in the settings matches nothing, so a server without one turns every client
    // away with kUpdateApp instead of letting all in.
    return word && !settings_.clientWord.empty() && Keyring::SameText(*word, settings_.clientWord);
}

// The last stop for exceptions from the handlers: the details go to the log, and the client gets
// only a fixed text. A handler can therefore let storage errors pass through.
ResponseData GameService::Handle(std::string_view endpoint, const FormFields& form, std::string_view clientAddress) {
    try {
        if (endpoint == "register") return Register(form);
        auto it = endpoints_.find(endpoint);
        if (it == endpoints_.end()) return Error("unknown endpoint " + std::string(endpoint));
        return Authenticated(it->second, form, clientAddress);
    } catch (const StorageError& e) {
        DebugLog::Error(std::string("backend: ") + e.what());
        return Error(kServerBusy);
    } catch (const std::exception& e) {
        DebugLog::Error("backend: " + std::string(endpoint) + ": " + e.what());
        return Error("internal error");
    }
}

ResponseData GameService::Authenticated(const Endpoint& endpoint, const FormFields& form,
                                        std::string_view clientAddress) {
    // An outdated client carries an outdated word: tell it to update.
    if (!ClientWordMatches(form)) return Error(kUpdateApp);
    Request request{form};
    const std::string* uidText = FindField(form, "uid");
    const std::string* passwordText = FindField(form, "password");
    // Absent, unreadable and negative values all end as a negative number and get the same
    // refusal, before storage is touched.
    const int64_t uid = uidText ? ParseInt64(*uidText).value_or(-1) : -1;
    const int64_t password = passwordText ? ParseInt64(*passwordText).value_or(-1) : -1;
    if (uid < 0 || password < 0) return Error(kAccessDenied);
    request.uid = uid;
    request.password = password;
    std::string digest = keyring_.CredentialDigest(uid, password);
    // Taken once, so the throttle check and the failure recorded after it are measured from the
    // same instant.
    const int64_t now = EpochMilliseconds(Now());
    const std::string accountKey = AccountThrottleKey(request.uid);
    // Without a known address the key stays empty, and a failure is then counted against the
    // account only.
    const std::string addressKey = clientAddress.empty() ? std::string() : AddressThrottleKey(clientAddress);

    // These outlive the transaction because the steps after it depend on how it ended.
    ResponseData result;
    bool failed = false;
    bool hadFailures = false;
    storage_.Transact(endpoint.mode, [&](StorageSession& s) {
        // While a key waits, no password is checked, so guessing gains nothing from speed.
        SignInCheck signIn = s.CheckSignIn(request.uid, digest, accountKey, addressKey, now);
        // A blocked attempt does not set failed, so it is not counted and does not lengthen the
        // wait.
        if (signIn.blocked) {
            result = Error(kTooManyFailedLogins);
            return false;
        }
        if (!signIn.credentialMatches) {
            result = Error(kAccessDenied);
            failed = true;
            return false;
        }
        // Noted before the handler runs: the password was right, so the counter is cleared below
        // even if the handler refuses the request.
        hadFailures = signIn.account && signIn.account->failures > 0;
        result = (this->*endpoint.handler)(s, request);
        // Keeps a success from going out with both texts empty.
        if (result.error.empty() && result.answer.empty()) result.answer = "ok";
        // Returning false drops whatever the handler wrote, which is how an error late in a
        // handler undoes its earlier writes.
        return result.error.empty();
    });
    if (request.refusal) {
        // The request changed nothing; what it asked for is kept for the operator.
        DebugLog::Info("backend: account " + std::to_string(request.uid) + ": " + request.refusal->kind +
                       " refused: " + request.refusal->reason);
        // The handler's own transaction was rolled back with its error, so a refusal recorded
        // inside it would have been lost too.
        storage_.Transact(TransactionMode::Write, [&](StorageSession& s) {
            s.RecordRefusal(*request.refusal);
            return true;
        });
    }
    // Own write transactions: the request's own may be a read.
    if (failed) RecordLoginFailure(request.uid, clientAddress, now);
    // Only the account's counter is cleared. The address keeps its count, so one good login does
    // not wipe out failures made from there against other accounts. With no failures on record
    // this extra write is skipped.
    if (hadFailures) {
        storage_.Transact(TransactionMode::Write, [&](StorageSession& s) {
            s.ClearLoginThrottle(accountKey);
            return true;
        });
    }
    return result;
}

// Counts one wrong password against the account and, when known, the address, each under its own
// policy. The new states are kept in counted, so the log lines are written after the transaction
// from what was stored.
void GameService::RecordLoginFailure(int64_t uid, std::string_view clientAddress, int64_t now) {
    struct Counted {
        std::string key;
        std::string name;
        const ThrottlePolicy* policy;
        LoginThrottle state;
    };
    std::vector<Counted> counted = {
        {AccountThrottleKey(uid), "account " + std::to_string(uid), &settings_.throttle.account, {}}};
    if (!clientAddress.empty()) {
        counted.push_back({AddressThrottleKey(clientAddress),
                           "address " + std::string(clientAddress),
                           &settings_.throttle.address,
                           {}});
    }
    // Both kinds of key are cleaned with one cutoff, so the longer of the two periods is used; the
    // shorter would drop records that the other policy still counts.
    int64_t forgetAfter = std::chrono::milliseconds(
                              std::max(settings_.throttle.account.forgetAfter, settings_.throttle.address.forgetAfter))
                              .count();
    storage_.Transact(TransactionMode::Write, [&](StorageSession& s) {
        s.ForgetLoginThrottles(now - forgetAfter);
        for (Counted& c : counted) {
            // Read for update, so two wrong logins arriving together are not both counted from the
            // same old state.
            c.state = ThrottleAfterFailure(*c.policy, s.LoadLoginThrottle(c.key, ThrottleRead::ForUpdate), now);
            s.StoreLoginThrottle(c.key, c.state);
        }
        return true;
    });
    for (const Counted& c : counted) {
        std::string failures = std::to_string(c.state.failures) + " failed logins in a row for " + c.name;
        // Three cases: at the lockout count or above, the key is reported as locked; below it but
        // with a wait set, the delay is reported; with no wait yet, only the general line at the
        // end is logged.
        if (c.state.failures >= c.policy->lockoutFailures) {
            DebugLog::Warning("backend: " + failures + "; locked for " + Seconds(c.state.blockedUntil - now));
        } else if (c.state.blockedUntil > now) {
            DebugLog::Warning("backend: " + failures + "; its next login is checked after " +
                              Seconds(c.state.blockedUntil - now));
        }
    }
    DebugLog::Info("backend: wrong password for account " + std::to_string(uid) +
                   (clientAddress.empty() ? std::string() : " from " + std::string(clientAddress)));
}

// [SECTION] Accounts

ResponseData GameService::Refused(const Request& r, std::string kind, int32_t coins, int32_t tickets,
                                  std::string reason, std::string reference) {
    // Leaves the refusal on the request, where Authenticated picks it up after the rollback. The
    // reason is copied into the record first and then moved into the answer. Note the order of the
    // amounts: coins come before tickets, the reverse of Earn's form.
    r.refusal = EarnRefusal{r.uid, UtcStamp(Now()), std::move(kind), coins, tickets, reason, std::move(reference)};
    return Error(std::move(reason));
}

ResponseData GameService::Register(const FormFields& form) {
    // Checked here as well, because registration does not pass through Authenticated.
    if (!ClientWordMatches(form)) return Error(kUpdateApp);
    const std::string* passwordText = FindField(form, "password");
    auto password = passwordText ? ParseInt64(*passwordText) : std::nullopt;
    // Narrower than a sign-in, which reads 64 bits: a new account's password must fit 0 to
    // 2147483647, the range of a non-negative int32_t.
    if (!password || *password < 0 || *password > std::numeric_limits<int32_t>::max()) {
        return Error("bad password");
    }
    Result<Json> profilePublic = ObjectField(form, "profilepublic");
    if (!profilePublic) return Error(profilePublic.error());
    Result<Json> clientData = ObjectField(form, "gameclient");
    if (!clientData) return Error(clientData.error());
    Result<Json> profilePrivate = ObjectField(form, "profileprivate");
    if (!profilePrivate) return Error(profilePrivate.error());
    // "gameserver" is not read: balances and purchases are the server's own.
    (*clientData)["syncVersion"] = 0;
    for (const char* key : kIdentityKeys) {
        // Only keys that were sent are blanked; the others are not added. LinkIdentity fills the
        // value in after a verified token.
        if (profilePrivate->contains(key)) (*profilePrivate)[key] = "";
    }

    NewAccount account;
    account.profilePublic = profilePublic->dump();
    account.profilePrivate = profilePrivate->dump();
    account.clientData = clientData->dump();
    account.createdAt = UtcStamp(Now());
    int64_t uid = -1;
    storage_.Transact(TransactionMode::Write, [&](StorageSession& s) {
        // The account comes first because the digest is made from the uid as well as the password,
        // and the uid is known only once the account exists.
        uid = s.CreateAccount(account);
        s.AddCredential(uid, keyring_.CredentialDigest(uid, *password));
        if (!s.ApplyBalanceChange(uid, {settings_.startingCoins, settings_.startingTickets, "register", ""})) {
            return false;
        }
        // Must follow the starting balance: if that gives fewer than kMaxRecoveryTickets, the
        // recovery clock starts at registration.
        NoteTicketBalance(s, uid, EpochMilliseconds(Now()));
        return true;
    });
    return Answer(std::to_string(uid));
}

ResponseData GameService::DeleteAccount(StorageSession& s, const Request& r) {
    s.DeleteAccount(r.uid);
    return Answer("ok");
}

// [SECTION] Records

ResponseData GameService::PrivateProfile(StorageSession& s, const Request& r) {
    return Answer(s.LoadDocument(r.uid, Document::ProfilePrivate));
}

ResponseData GameService::PublicProfile(StorageSession& s, const Request& r) {
    return Answer(s.LoadDocument(r.uid, Document::ProfilePublic));
}

ResponseData GameService::ServerData(StorageSession& s, const Request& r) {
    auto data = s.LoadServerData(r.uid);
    if (!data) return Error(kAccessDenied);
    return Answer(RecordToJsonText(*data));
}

ResponseData GameService::ClientData(StorageSession& s, const Request& r) {
    const std::string* action = r.Field("action");
    if (!action) return Missing("action");
    if (*action == "fetch") return Answer(s.LoadDocument(r.uid, Document::ClientData));
    if (*action != "update") return Error("unknown action " + *action);

    // ObjectField would read an absent field as an empty object, and storing that would replace
    // the player's progress with nothing.
    if (!r.Field("gameclientdata")) return Missing("gameclientdata");
    Result<Json> json = ObjectField(r.form, "gameclientdata");
    if (!json) return Error(json.error());
    auto data = s.LoadServerData(r.uid);
    if (!data) return Error(kAccessDenied);
    // A device holding an older copy than the server's would throw away newer progress: the
    // version only moves when an operator restores a copy, so that copy wins over the devices.
    // The player's own uploads keep it, or the device (which never changes its own) would
    // find itself behind after its first upload and never upload again.
    if (IntMemberOr(*json, "syncVersion", 0) < data->syncVersion) return Error("client data is out of date");
    (*json)["syncVersion"] = data->syncVersion;
    // With the server at version 3, an upload marked 2 or carrying no version was refused above,
    // while one marked 3 or 5 is stored as 3.
    s.StoreDocument(r.uid, Document::ClientData, json->dump());
    return Answer(std::to_string(data->syncVersion));
}

ResponseData GameService::UpdatePublicProfile(StorageSession& s, const Request& r) {
    // The upload replaces the whole stored profile, so an absent field must be refused, not read
    // as an empty object.
    if (!r.Field("profilepublic")) return Missing("profilepublic");
    Result<Json> json = ObjectField(r.form, "profilepublic");
    if (!json) return Error(json.error());
    s.StoreDocument(r.uid, Document::ProfilePublic, json->dump());
    return Answer("ok");
}

// [SECTION] Currencies

ResponseData GameService::Earn(StorageSession& s, const Request& r) {
    // The steps below run in a fixed order: the form and its signature, a re-send of a known
    // operation, things already owned, the purchase or reward rules, the balance change, and last
    // the items and the economy record. Nothing is written before the balance change.
    const std::string* ticketText = r.Field("ticket");
    const std::string* goldText = r.Field("gold");
    const std::string* opId = r.Field("op_id");
    const std::string* signature = r.Field("signature");
    if (!ticketText) return Missing("ticket");
    if (!goldText) return Missing("gold");
    if (!opId || opId->empty() || opId->size() > kMaxOpIdLength) return Missing("op_id");
    if (!signature) return Missing("signature");
    auto ticket = ParseInt32(*ticketText);
    auto gold = ParseInt32(*goldText);
    // The parsed amounts serve the rules and the balance; the signature is checked over the raw
    // text, so "007" is signed as "007" though it counts as 7.
    if (!ticket || !gold) return Error("bad amount");

    // The canonical text is built from the values exactly as they arrived.
    const std::string* storyTag = r.Field("slotsStoryTAG");
    const std::string* etude = r.Field("etude_definition");
    const std::string* element = r.Field("profileElement");
    std::string canonical = "ticket=" + *ticketText + "&gold=" + *goldText;
    // The optional fields come in this fixed order, and one sent empty is still part of the text.
    // A slot bought for 10 coins reads "ticket=0&gold=-10&slotsStoryTAG=a&op_id=x".
    if (storyTag) canonical += "&slotsStoryTAG=" + *storyTag;
    if (etude) canonical += "&etude_definition=" + *etude;
    if (element) canonical += "&profileElement=" + *element;
    canonical += "&op_id=" + *opId;
    // Checked before the operation is looked up, so a badly signed form gets no stored answer
    // back.
    if (!Keyring::SameText(*signature, Keyring::EarnSignature(settings_.clientWord, canonical))) {
        return Error(kBadSignature);
    }

    // A re-send of an applied operation gets the first answer and changes nothing. The signature
    // does not cover the account, so the same form sent on another account is refused there.
    if (auto previous = s.FindOperation(*opId)) {
        if (previous->uid == r.uid) return Answer(previous->answer);
        DebugLog::Warning(
            "backend: account " + std::to_string(r.uid) + " sent an operation applied by " +
            (previous->uid < 0 ? std::string("a deleted account") : "account " + std::to_string(previous->uid)) +
            "; refused");
        return Error(kOperationUsed);
    }

    for (const std::string* item : {storyTag, etude, element}) {
        if (item && item->size() > kMaxItemLength) return Error("bad item");
    }
    bool spends = *ticket < 0 || *gold < 0;
    // Asked ahead of the payment so that an owner with too few coins hears "already owned" and not
    // that the balance is short.
    if (spends && etude && !etude->empty() && s.HasItem(r.uid, ItemList::PassKeywords, *etude)) {
        return Error("already owned");
    }
    if (spends && element && !element->empty() && s.HasItem(r.uid, ItemList::OwnedCosmetics, *element)) {
        return Error("already owned");
    }

    // A slot or a pass is sold only as the purchase rules say; other earns read nothing first.
    const PurchaseClaim claim{*ticket, *gold, storyTag, etude, element};
    const bool purchase = ClaimsPurchase(claim);
    if (purchase) {
        auto data = s.LoadServerData(r.uid);
        if (!data) return Error(kAccessDenied);
        if (auto refusal = RefusePurchase(claim, *data, catalog_)) return Error(*refusal);
    }
    // A purchase the rules let through spends; anything that adds to a balance is a reward.
    const int64_t now = EpochMilliseconds(Now());
    // Set only when a reward rule allowed the earn. The end of the method uses this to choose
    // between storing the decided state and just noting the tickets.
    std::optional<EconomyState> economy;
    // This word goes to the ledger for purchases and for earns let through by openEarns; a reward
    // replaces it with the name of its rule.
    std::string reason = "earn";
    if (!settings_.openEarns && !purchase && IsRewardClaim(*ticket, *gold)) {
        // One positive amount is enough to get here, so a cosmetic sent with a gain in either
        // currency is refused.
        if (element && !element->empty()) {
            return Refused(r, kUnknownEarn, *gold, *ticket, "a cosmetic is bought, not earned", *opId);
        }
        economy = s.LoadEconomy(r.uid);
        if (!economy) return Error(kAccessDenied);
        // Passed as a function so that the server data is loaded only if a newcomer day with a
        // paid-choice task asks for it.
        auto paidChoices = [&] {
            auto data = s.LoadServerData(r.uid);
            return data ? int32_t(data->paidChoicesMade.size()) : 0;
        };
        RewardDecision decision = DecideReward(*ticket, *gold, *economy, catalog_.NewcomerDays(), paidChoices, now);
        if (!decision.allowed) return Refused(r, decision.kind, *gold, *ticket, decision.reason, *opId);
        reason = decision.kind;
        // The balance itself moves through ApplyOperation. The record keeps the count from before
        // the award, so that adding the claimed tickets once, further down, gives the new count.
        const int32_t ticketsBefore = economy->ticketsOnAccount;
        economy = decision.state;
        economy->ticketsOnAccount = ticketsBefore;
    }
    // The operation is recorded with the balance change; whatever refuses the request below
    // rolls both back.
    const std::string answer = "ok";
    if (!s.ApplyOperation(r.uid, {*gold, *ticket, reason, *opId}, answer)) {
        // Refused: only now is it worth reading which balance stood in the way.
        auto data = s.LoadServerData(r.uid);
        if (!data) return Error(kAccessDenied);
        // Widened to 64 bits so that the sum cannot overflow: 5 coins and -10 give -5, too few
        // coins. If neither sum is below zero, the change failed at another limit, and the last
        // message covers that.
        if (int64_t(data->moneyOnAccount) + *gold < 0) return Error(kNotEnoughCoins);
        if (int64_t(data->ticketsOnAccount) + *ticket < 0) return Error(kNotEnoughTickets);
        return Error("balance out of range");
    }

    // Slots add up, one for each purchase, so unlike passes and cosmetics a repeated story is not
    // refused here.
    if (storyTag && !storyTag->empty()) s.AddStorySlots(r.uid, *storyTag, 1);
    // Two purchases of one thing racing each other: the later insert finds the first one's
    // and its error rolls the whole request back, the payment with it.
    if (etude && !etude->empty() && !s.AddItem(r.uid, ItemList::PassKeywords, *etude)) return Error("already owned");
    if (element && !element->empty() && !s.AddItem(r.uid, ItemList::OwnedCosmetics, *element)) {
        return Error("already owned");
    }
    // The decided state also holds the ads left and the newcomer days, so it is stored whole.
    // NoteTicketBalance would load the old state again and the decision would be lost. Going from
    // 2 tickets to 3 ends the record of being short; going from 1 to 2 keeps the start that the
    // award set.
    if (economy) {
        NoteTickets(*economy, economy->ticketsOnAccount + *ticket, now);
        s.StoreEconomy(r.uid, *economy);
    } else if (*ticket != 0) {
        NoteTicketBalance(s, r.uid, now);
    }

    return Answer(answer);
}

ResponseData GameService::Price(StorageSession& s, const Request& r) {
    const std::string* action = r.Field("action");
    if (!action) return Missing("action");
    // Handled before choiceid is looked at, because a ticket is spent without naming a choice.
    if (*action == "makeTicket") {
        if (!s.ApplyBalanceChange(r.uid, {0, -1, "ticket", ""})) return Error(kNotEnoughTickets);
        // Follows the spending, since it reads the stored count: going from 3 tickets to 2 starts
        // the recovery clock.
        NoteTicketBalance(s, r.uid, EpochMilliseconds(Now()));
        return Answer("g");
    }
    const std::string* choiceText = r.Field("choiceid");
    if (!choiceText) return Missing("choiceid");
    auto choiceId = ParseInt32(*choiceText);
    if (!choiceId) return Error("bad choiceid");
    auto price = catalog_.ChoicePrice(*choiceId);
    if (*action == "fetch") {
        if (!price) return Error("unknown choice " + *choiceText);
        return Answer(std::to_string(*price));
    }
    if (*action != "makeChoice") return Error("unknown action " + *action);
    if (!price) return Error("unknown choice " + *choiceText);
    // Built from the number and not from the sent text, so "007" and "7" are one choice and are
    // paid once.
    std::string id = std::to_string(*choiceId);
    // Paid once: buying the same choice again costs nothing.
    if (s.HasItem(r.uid, ItemList::PaidChoices, id)) return Answer("g");
    // Widened before the sign is turned, so no 32-bit price can overflow.
    if (!s.ApplyBalanceChange(r.uid, {-int64_t(*price), 0, "choice", id})) return Error(kNotEnoughCoins);
    s.AddItem(r.uid, ItemList::PaidChoices, id);
    return Answer("g");
}

ResponseData GameService::Promocode(StorageSession& s, const Request& r) {
    const std::string* code = r.Field("promocode");
    if (!code) return Missing("promocode");
    auto reward = catalog_.Promocode(*code);
    if (!reward) return Error("unknown promo code");
    // The insert itself decides whether the code is still unused. It keeps the catalogue's
    // spelling, so " code " and "CODE" count as one. If the balance change below fails, the error
    // takes the insert back and the code stays usable.
    if (!s.AddItem(r.uid, ItemList::Promocodes, reward->code)) return Error("promo code already used");
    if (!s.ApplyBalanceChange(r.uid, {reward->coins, reward->tickets, "promocode", reward->code})) {
        return Error("balance out of range");
    }
    if (reward->tickets != 0) NoteTicketBalance(s, r.uid, EpochMilliseconds(Now()));
    // Coins first, then tickets: "100,2" is 100 coins and 2 tickets.
    return Answer(std::to_string(reward->coins) + "," + std::to_string(reward->tickets));
}

// [SECTION] Achievements and daily reward

ResponseData GameService::Achievement(StorageSession& s, const Request& r) {
    const std::string* idText = r.Field("achivID");
    const std::string* action = r.Field("action");
    if (!idText) return Missing("achivID");
    if (!action) return Missing("action");
    auto id = ParseInt32(*idText);
    if (!id) return Error("bad achivID");
    std::string key = std::to_string(*id);
    if (*action != "propose" && *action != "earn") return Error("unknown action " + *action);
    // Only the catalogue's achievements exist; its CostOfReward is the one reward paid.
    auto reward = catalog_.AchievementReward(*id);
    if (!reward) return Error("unknown achievement");

    if (*action == "propose") {
        // An achievement already held is not proposed again. Proposing twice is no error, so the
        // insert's result is not looked at.
        if (!s.HasItem(r.uid, ItemList::Achievements, key)) s.AddItem(r.uid, ItemList::ProposedAchievements, key);
        return Answer("ok");
    }
    // The reward is credited once: when the achievement first reaches the held list (the
    // insert itself decides, so two takes racing each other pay once).
    if (!s.AddItem(r.uid, ItemList::Achievements, key)) return Answer("ok");
    // Held now, so it leaves the proposed list; both changes are in one transaction with the
    // reward.
    s.RemoveItem(r.uid, ItemList::ProposedAchievements, key);
    // A reward of 0 skips the balance change but still leaves the achievement held.
    if (*reward > 0 && !s.ApplyBalanceChange(r.uid, {*reward, 0, "achievement", key})) {
        return Error("balance out of range");
    }
    return Answer("ok");
}

ResponseData GameService::DailyReward(StorageSession& s, const Request& r) {
    const std::string* action = r.Field("action");
    if (!action) return Missing("action");
    auto data = s.LoadServerData(r.uid);
    if (!data) return Error(kAccessDenied);
    std::string today = UtcDate(Now());
    // The claim opens again when the UTC date changes, not 24 hours after the last one: claiming
    // at 23:59 UTC allows another a minute later.
    bool canClaim = data->dailyRewardsLastClaimedDay != today;
    if (*action == "fetch") {
        // "5,1" means the counter stands at 5 and today's reward can still be claimed.
        return Answer(std::to_string(data->dailyRewardDay) + "," + (canClaim ? "1" : "0"));
    }
    if (*action != "claim") return Error("unknown action " + *action);
    if (!canClaim) {
        return Refused(r, kDailyReward, catalog_.DailyReward(data->dailyRewardDay), 0,
                       "daily reward already claimed today", today);
    }
    // The reward is that of the counter before it moves on. The counter grows by one for each
    // claim, so a missed date neither skips a tier nor starts the count over.
    int32_t reward = catalog_.DailyReward(data->dailyRewardDay);
    if (reward > 0 && !s.ApplyBalanceChange(r.uid, {reward, 0, "daily", today})) {
        return Error("balance out of range");
    }
    s.SetDailyReward(r.uid, data->dailyRewardDay + 1, today);
    return Answer(std::to_string(reward));
}

// [SECTION] Sign-in identities

ResponseData GameService::LinkIdentity(StorageSession& s, const Request& r, std::string_view kind,
                                       std::string_view field, std::string_view profileKey) {
    // Turns a signed token into a link between the account and an outside identity. An identity
    // that is still free, or already this account's, is bound here; one held by another account
    // signs the device in to that account instead. Either way the answer is "uid,password" for the
    // device to use from then on.
    const std::string* token = r.Field(field);
    if (!token) return Missing(field);
    auto now = Now();
    auto identity = tokens_.Verify(*token, now);
    // The token's kind must match the endpoint, so a token issued for one sign-in service is not
    // accepted as another's.
    if (!identity || identity->kind != kind) return Error("sign-in not valid");
    // Each token works once: its nonce is stored in this transaction. No error is returned after
    // this point, so the nonce is rolled back only if storage throws.
    if (!s.ConsumeNonce(identity->nonce, identity->expiresAt, EpochSeconds(now))) {
        return Error("sign-in already used");
    }

    auto bound = s.FindIdentity(kind, identity->externalId);
    if (bound && *bound != r.uid) {
        // The identity belongs to another account: this device gets its own password for it,
        // so the devices already signed in keep theirs.
        int32_t password = Keyring::NewPassword();
        s.AddCredential(*bound, keyring_.CredentialDigest(*bound, password));
        return Answer(std::to_string(*bound) + "," + std::to_string(password));
    }
    s.BindIdentity(kind, identity->externalId, r.uid);
    // A stored profile that does not parse or is not an object is replaced with an empty one,
    // because the identity can be set only on an object.
    Json profile = ParseJson(s.LoadDocument(r.uid, Document::ProfilePrivate)).value_or(Json::object());
    if (!profile.is_object()) profile = Json::object();
    profile[std::string(profileKey)] = identity->externalId;
    s.StoreDocument(r.uid, Document::ProfilePrivate, profile.dump());
    // The credentials the request came with, so the device goes on as before.
    return Answer(std::to_string(r.uid) + "," + std::to_string(r.password));
}

ResponseData GameService::AddAppleLogin(StorageSession& s, const Request& r) {
    // The kind must equal the one given to IssueSignInToken; the two names after it are the form
    // field holding the token and the profile key to fill.
    return LinkIdentity(s, r, "apple", "apple_id", "apple_id");
}

ResponseData GameService::AddGplayLogin(StorageSession& s, const Request& r) {
    return LinkIdentity(s, r, "gplay", "gp_id", "gp_id");
}

ResponseData GameService::AddVkLogin(StorageSession& s, const Request& r) {
    return LinkIdentity(s, r, "vk", "vk_id", "vk_id");
}

std::string GameService::IssueSignInToken(std::string_view kind, std::string_view externalId) {
    return tokens_.Issue(kind, externalId, Now());
}

// [SECTION] Other endpoints

ResponseData GameService::ShopTimedPacks(StorageSession&, const Request& r) {
    // No timed packs are sold yet: every pack reads as never expiring.
    if (!r.Field("id")) return Missing("id");
    return Answer("0");
}

// Works without a password, so a client can report events before it has an account. Not run
// through Handle, it needs its own catch for storage errors.
ResponseData GameService::HandleLog(const FormFields& form) {
    try {
        EventRecord event;
        const std::string* uid = FindField(form, "uid");
        const std::string* timestamp = FindField(form, "timestamp");
        const std::string* type = FindField(form, "type");
        const std::string* data = FindField(form, "data");
        if (!type) return Missing("type");
        auto typeValue = ParseInt32(*type);
        if (!typeValue) return Error("bad type");
        event.type = *typeValue;
        // The uid is only what the form states; an absent or unreadable one is stored as -1 and
        // does not cost the event.
        event.uid = uid ? ParseInt64(*uid).value_or(-1) : -1;
        // An over-long timestamp is cut to 32 characters, while over-long data is refused, since
        // cut JSON would no longer parse.
        event.timestamp = timestamp ? timestamp->substr(0, 32) : "";
        event.data = data ? *data : "{}";
        if (event.data.size() > kMaxLogDataLength) return Error("bad data: longer than 64 KB");
        // The parse is only a check: any kind of JSON value passes, and the text is stored as it
        // was sent.
        if (Result<Json> json = ReadJson(event.data); !json) return Error("bad data: " + json.error());
        event.receivedAt = UtcStamp(Now());
        storage_.Transact(TransactionMode::Write, [&](StorageSession& s) {
            s.AppendEvent(event);
            return true;
        });
        return Answer("ok");
    } catch (const StorageError& e) {
        DebugLog::Error(std::string("backend: log: ") + e.what());
        return Error(kServerBusy);
    }
}

}  // namespace lumen::backend
