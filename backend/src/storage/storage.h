// Storage of the game server: accounts, their currencies and lists, applied operations,
// linked identities and the event log. Every use is one transaction (Storage::Transact).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "storage/account_records.h"

namespace lumen::backend {

/// The lists of AccountServerData kept as sets in insertion order. Values are stored as text;
/// the integer lists hold decimal text.
enum class ItemList : int32_t {
    PaidChoices = 1,
    Achievements = 2,
    ProposedAchievements = 3,
    Promocodes = 4,
    PassKeywords = 5,
    OwnedCosmetics = 6,
};

/// JSON documents the server keeps for the client without reading them.
enum class Document : int32_t { ProfilePublic = 1, ProfilePrivate = 2, ClientData = 3 };

enum class TransactionMode { Read, Write };

/// One change of both currencies, kept in the account's ledger.
struct BalanceChange {
    int64_t coins = 0;
    int64_t tickets = 0;
    std::string reason;     // "register", "earn", "choice", "ticket", "achievement", ...
    std::string reference;  // op id, choice id, achievement id, promo code, ...
};

struct NewAccount {
    std::string profilePublic = "{}";
    std::string profilePrivate = "{}";
    std::string clientData = "{}";
    std::string createdAt;  // UTC, ISO 8601
};

/// An operation applied earlier: the account that applied it (-1 when that account is gone)
/// and the answer it was given.
struct AppliedOperation {
    int64_t uid = -1;
    std::string answer;
};

/// Failed sign-ins counted against one key: an account ("uid:12") or a client address
/// ("address:10.0.0.7"). Times are milliseconds since the epoch.
struct LoginThrottle {
    int32_t failures = 0;  // in a row: since the last success, or since older ones were forgotten
    int64_t lastFailureAt = 0;
    int64_t blockedUntil = 0;  // before this no password is checked for the key

    bool BlocksAt(int64_t now) const { return now < blockedUntil; }
};

/// What the sign-in of a request reads: the failed-login states of its account and of its
/// client address, and, only when neither blocks, whether its credential is the account's.
struct SignInCheck {
    std::optional<LoginThrottle> account;
    std::optional<LoginThrottle> address;
    bool blocked = false;
    bool credentialMatches = false;
};

/// What a load of a failed-login state is for.
enum class ThrottleRead {
    Check,      // whether the key may log in now
    ForUpdate,  // to store a state computed from it
};

/// What the server keeps of an account to decide what its earn requests may claim: the
/// rewarded ads left and the moment the next comes back, since when its tickets have been
/// below the most that come back by themselves, and the newcomer days collected. Times are
/// milliseconds since the epoch; 0 is "none".
struct EconomyState {
    int32_t adsAvailable = 3;
    int64_t adRecoveryAt = 0;
    int64_t ticketsShortSince = 0;
    /// Bit (day - 1) of each newcomer day whose reward was paid.
    int32_t newcomerDaysCollected = 0;
    // Read with the state, never stored through it.
    int32_t ticketsOnAccount = 0;
    std::string registeredAt;  // UTC, ISO 8601, as the account was made
};

/// An earn or claim the economy rules refused; kept apart from the ledger, which holds only
/// what changed a balance.
struct EarnRefusal {
    int64_t uid = -1;
    std::string at;    // UTC, ISO 8601
    std::string kind;  // "ticketRecovery", "adReward", "newcomerPromo", "dailyReward", "earn"
    int64_t coins = 0;
    int64_t tickets = 0;
    std::string reason;
    std::string reference;  // op id, or the UTC day of a daily claim
};

struct EventRecord {
    int64_t uid = -1;
    std::string timestamp;  // as the client sent it
    int32_t type = 0;
    std::string data;
    std::string receivedAt;
};

/// Thrown by a back end when the database itself fails (disk, corruption, lock time-out).
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The operations available inside one transaction. Reads see the transaction's own writes.
class StorageSession {
public:
    virtual ~StorageSession() = default;

    /// Makes an account with zero balances; returns its new uid (never reused).
    virtual int64_t CreateAccount(const NewAccount& account) = 0;
    virtual bool AccountExists(int64_t uid) = 0;
    /// Removes the account with everything it owns (credentials, lists, identities). Its
    /// operations stay recorded, without their account, so their ids are never applied again.
    virtual void DeleteAccount(int64_t uid) = 0;

    /// Credentials are digests of (uid, password); an account may hold several (one per device).
    virtual void AddCredential(int64_t uid, std::string_view digest) = 0;
    virtual bool HasCredential(int64_t uid, std::string_view digest) = 0;
    /// The Check loads of both keys (an empty address key has no state) and, unless one of them
    /// blocks at `now`, HasCredential: in one statement, since every request starts with it.
    virtual SignInCheck CheckSignIn(int64_t uid, std::string_view digest, std::string_view accountKey,
                                    std::string_view addressKey, int64_t now) = 0;

    virtual std::optional<AccountServerData> LoadServerData(int64_t uid) = 0;

    /// Applies the change and writes it to the ledger. Returns false and changes nothing when
    /// either balance would fall below zero or leave the 32-bit range.
    virtual bool ApplyBalanceChange(int64_t uid, const BalanceChange& change) = 0;
    /// ApplyBalanceChange and, when it applied, RecordOperation of the change's reference with
    /// this answer, in one statement where the back end can. false (nothing changed, nothing
    /// recorded) when the balance change was refused; throws as RecordOperation does.
    virtual bool ApplyOperation(int64_t uid, const BalanceChange& change, std::string_view answer) = 0;

    /// false when the value was already there.
    virtual bool AddItem(int64_t uid, ItemList list, std::string_view value) = 0;
    /// false when the value was not there.
    virtual bool RemoveItem(int64_t uid, ItemList list, std::string_view value) = 0;
    virtual bool HasItem(int64_t uid, ItemList list, std::string_view value) = 0;

    virtual void AddStorySlots(int64_t uid, std::string_view storyTag, int32_t count) = 0;
    virtual void SetDailyReward(int64_t uid, int32_t day, std::string_view lastClaimedDay) = 0;
    /// Raised only when something other than the player's own upload replaces the server's copy
    /// of the client data (an operator's restore). Returns the new version.
    virtual int32_t IncrementSyncVersion(int64_t uid) = 0;

    virtual std::string LoadDocument(int64_t uid, Document document) = 0;
    virtual void StoreDocument(int64_t uid, Document document, std::string_view json) = 0;

    /// The operation with this id, whichever account applied it. Op ids are unique on the
    /// server and outlive the account that applied them.
    virtual std::optional<AppliedOperation> FindOperation(std::string_view opId) = 0;
    /// Throws StorageError when the id is recorded already (another transaction got there
    /// first), which rolls the caller's transaction back.
    virtual void RecordOperation(int64_t uid, std::string_view opId, std::string_view answer) = 0;

    virtual std::optional<int64_t> FindIdentity(std::string_view kind, std::string_view externalId) = 0;
    /// Binds the identity to the account, replacing any identity of the same kind it had.
    virtual void BindIdentity(std::string_view kind, std::string_view externalId, int64_t uid) = 0;

    /// Marks a single-use value (a sign-in token's nonce) as used until it expires; false when
    /// it was used already. Forgets values whose expiry has passed.
    virtual bool ConsumeNonce(std::string_view nonce, int64_t expiresAt, int64_t now) = 0;

    /// With ThrottleRead::ForUpdate in a write transaction, the key's state stays as loaded until
    /// the transaction ends (a back end with concurrent writers locks the key, missing or not),
    /// so a state stored from it counts every failure. A Check load takes no lock.
    virtual std::optional<LoginThrottle> LoadLoginThrottle(std::string_view key,
                                                           ThrottleRead read = ThrottleRead::Check) = 0;
    virtual void StoreLoginThrottle(std::string_view key, const LoginThrottle& state) = 0;
    virtual void ClearLoginThrottle(std::string_view key) = 0;
    /// Forgets the states whose last failure is before `before` and whose block has passed by then.
    virtual void ForgetLoginThrottles(int64_t before) = 0;

    /// The account's economy state; the defaults (with its balance and registration) when none
    /// was stored yet, none when the account does not exist.
    virtual std::optional<EconomyState> LoadEconomy(int64_t uid) = 0;
    virtual void StoreEconomy(int64_t uid, const EconomyState& state) = 0;
    virtual void RecordRefusal(const EarnRefusal& refusal) = 0;
    /// The account's latest refusals, oldest first, at most `limit`.
    virtual std::vector<EarnRefusal> LoadRefusals(int64_t uid, size_t limit) = 0;

    virtual void AppendEvent(const EventRecord& event) = 0;

    virtual std::optional<std::string> GetMeta(std::string_view key) = 0;
    virtual void SetMeta(std::string_view key, std::string_view value) = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    /// Runs work in one transaction: committed when it returns true, rolled back when it
    /// returns false or throws. Write transactions wait for each other instead of failing.
    /// Throws StorageError when the transaction cannot be run or committed.
    virtual void Transact(TransactionMode mode, const std::function<bool(StorageSession&)>& work) = 0;
};

/// The list's key in AccountServerData ("paidChoicesMade", ...).
std::string_view ItemListName(ItemList list);

/// Whether a database setting names a PostgreSQL database ("postgresql://..." or
/// "postgres://...") rather than an SQLite file.
bool IsPostgresUrl(std::string_view db);

}  // namespace lumen::backend
