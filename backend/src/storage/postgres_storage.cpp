// [SECTION] Schema and statements  [SECTION] URLs  [SECTION] Session  [SECTION] Storage
#include "storage/postgres_storage.h"

#include <chrono>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <unordered_set>

#include <pqxx/pqxx>

#include "storage/stored_values.h"

namespace lumen::backend {
namespace {

// [SECTION] Schema and statements

// 3: the economy state of accounts and the refused earns (kUpgradeTo3).
constexpr int kSchemaVersion = 3;
// Held while the tables are made, so instances starting together do not make them twice.
constexpr int64_t kSchemaLockKey = 0x4c756d656e5300;
// A transaction that keeps losing races is given up after this many runs.
constexpr int kMaxAttempts = 12;

// The same tables as the embedded database. Item lists and story slots keep their insertion order
// in an identity column; balances cannot leave the 32-bit range, whatever writes them.
constexpr const char* kSchema = R"sql(
CREATE TABLE accounts(
  uid BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  coins BIGINT NOT NULL DEFAULT 0 CHECK (coins BETWEEN 0 AND 2147483647),
  tickets BIGINT NOT NULL DEFAULT 0 CHECK (tickets BETWEEN 0 AND 2147483647),
  daily_day BIGINT NOT NULL DEFAULT 0,
  daily_last_claimed TEXT NOT NULL DEFAULT '',
  shared_slots BIGINT NOT NULL DEFAULT 0,
  sync_version BIGINT NOT NULL DEFAULT 0,
  profile_public TEXT NOT NULL DEFAULT '{}',
  profile_private TEXT NOT NULL DEFAULT '{}',
  client_data TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL DEFAULT '');
CREATE TABLE credentials(
  uid BIGINT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  digest TEXT NOT NULL,
  PRIMARY KEY(uid, digest));
CREATE TABLE items(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uid BIGINT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  list INTEGER NOT NULL,
  value TEXT NOT NULL,
  UNIQUE(uid, list, value));
CREATE TABLE story_slots(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uid BIGINT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  story_tag TEXT NOT NULL,
  slots_count BIGINT NOT NULL,
  UNIQUE(uid, story_tag));
CREATE TABLE operations(
  op_id TEXT PRIMARY KEY,
  uid BIGINT REFERENCES accounts(uid) ON DELETE SET NULL,
  answer TEXT NOT NULL);
CREATE INDEX operations_by_uid ON operations(uid);
CREATE TABLE login_throttles(
  key TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  last_failure_at BIGINT NOT NULL,
  blocked_until BIGINT NOT NULL);
CREATE INDEX login_throttles_by_last_failure ON login_throttles(last_failure_at);
CREATE TABLE ledger(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uid BIGINT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL,
  coins BIGINT NOT NULL,
  tickets BIGINT NOT NULL,
  at TIMESTAMPTZ NOT NULL DEFAULT now());
CREATE INDEX ledger_by_uid ON ledger(uid);
CREATE TABLE identities(
  kind TEXT NOT NULL,
  external_id TEXT NOT NULL,
  uid BIGINT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  PRIMARY KEY(kind, external_id));
CREATE INDEX identities_by_uid ON identities(uid);
CREATE TABLE events(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uid BIGINT NOT NULL,
  timestamp TEXT NOT NULL,
  type BIGINT NOT NULL,
  data TEXT NOT NULL,
  received_at TEXT NOT NULL);
CREATE TABLE used_nonces(
  nonce TEXT PRIMARY KEY,
  expires_at BIGINT NOT NULL);
CREATE INDEX used_nonces_by_expiry ON used_nonces(expires_at);
CREATE TABLE meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE schema_version(version INTEGER NOT NULL);
)sql";

// Tables added in version 3; also part of a new database.
constexpr const char* kUpgradeTo3 = R"sql(
CREATE TABLE IF NOT EXISTS economy(
  uid BIGINT PRIMARY KEY REFERENCES accounts(uid) ON DELETE CASCADE,
  ads_available BIGINT NOT NULL,
  ad_recovery_at BIGINT NOT NULL,
  tickets_short_since BIGINT NOT NULL,
  newcomer_days BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS ledger_refusals(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  uid BIGINT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  at TEXT NOT NULL,
  kind TEXT NOT NULL,
  coins BIGINT NOT NULL,
  tickets BIGINT NOT NULL,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS ledger_refusals_by_uid ON ledger_refusals(uid);
)sql";

struct Statement {
    const char* name;
    const char* sql;
};

constexpr Statement kStatements[] = {
    {"create_account",
     "INSERT INTO accounts(profile_public, profile_private, client_data, created_at) VALUES($1, $2, $3, $4) "
     "RETURNING uid"},
    // What UPDATE itself takes: other accounts' rows and rows referring to this one stay free.
    {"lock_account", "SELECT 1 FROM accounts WHERE uid = $1 FOR NO KEY UPDATE"},
    {"account_exists", "SELECT 1 FROM accounts WHERE uid = $1"},
    {"delete_account", "DELETE FROM accounts WHERE uid = $1"},
    {"add_credential", "INSERT INTO credentials(uid, digest) VALUES($1, $2) ON CONFLICT DO NOTHING"},
    {"has_credential", "SELECT 1 FROM credentials WHERE uid = $1 AND digest = $2"},
    {"lock_account_has_credential",
     "SELECT EXISTS(SELECT 1 FROM credentials WHERE uid = $1 AND digest = $2) FROM accounts WHERE uid = $1 "
     "FOR NO KEY UPDATE"},
    // A request's sign-in in one round trip: both keys' failed-login states and, unless one of
    // them blocks at $5, the credential, with the account's lock in a write transaction. The
    // states come as rows with a key, the credential as the row without one (none when the
    // account does not exist or a key blocks).
    {"sign_in_for_write",
     "WITH throttles AS (SELECT key, failures, last_failure_at, blocked_until FROM login_throttles "
     "WHERE key = $3 OR key = $4), "
     "signed_in AS (SELECT EXISTS(SELECT 1 FROM credentials WHERE uid = $1 AND digest = $2) AS ok FROM accounts "
     "WHERE uid = $1 AND NOT EXISTS(SELECT 1 FROM throttles WHERE blocked_until > $5) FOR NO KEY UPDATE) "
     "SELECT key, failures, last_failure_at, blocked_until, NULL::boolean FROM throttles "
     "UNION ALL SELECT NULL, NULL, NULL, NULL, ok FROM signed_in"},
    {"sign_in",
     "WITH throttles AS (SELECT key, failures, last_failure_at, blocked_until FROM login_throttles "
     "WHERE key = $3 OR key = $4) "
     "SELECT key, failures, last_failure_at, blocked_until, NULL::boolean FROM throttles "
     "UNION ALL SELECT NULL, NULL, NULL, NULL, EXISTS(SELECT 1 FROM credentials WHERE uid = $1 AND digest = $2) "
     "WHERE NOT EXISTS(SELECT 1 FROM throttles WHERE blocked_until > $5)"},
    {"server_data",
     "SELECT coins, tickets, daily_day, daily_last_claimed, shared_slots, sync_version FROM accounts WHERE uid = $1"},
    {"server_items", "SELECT list, value FROM items WHERE uid = $1 ORDER BY id"},
    {"server_slots", "SELECT story_tag, slots_count FROM story_slots WHERE uid = $1 ORDER BY id"},
    {"apply_balance",
     "WITH changed AS (UPDATE accounts SET coins = coins + $2, tickets = tickets + $3 "
     "WHERE uid = $1 AND coins + $2 BETWEEN 0 AND 2147483647 AND tickets + $3 BETWEEN 0 AND 2147483647 "
     "RETURNING uid) "
     "INSERT INTO ledger(uid, reason, reference, coins, tickets) SELECT uid, $4, $5, $2, $3 FROM changed"},
    // apply_balance with the operation recorded when the balance changed: whether it changed,
    // and whether the operation was new.
    {"apply_operation",
     "WITH changed AS (UPDATE accounts SET coins = coins + $2, tickets = tickets + $3 "
     "WHERE uid = $1 AND coins + $2 BETWEEN 0 AND 2147483647 AND tickets + $3 BETWEEN 0 AND 2147483647 "
     "RETURNING uid), "
     "entry AS (INSERT INTO ledger(uid, reason, reference, coins, tickets) SELECT uid, $4, $5, $2, $3 FROM changed), "
     "recorded AS (INSERT INTO operations(op_id, uid, answer) SELECT $5, uid, $6 FROM changed "
     "ON CONFLICT DO NOTHING RETURNING 1) "
     "SELECT EXISTS(SELECT 1 FROM changed), EXISTS(SELECT 1 FROM recorded)"},
    {"add_item", "INSERT INTO items(uid, list, value) VALUES($1, $2, $3) ON CONFLICT DO NOTHING"},
    {"remove_item", "DELETE FROM items WHERE uid = $1 AND list = $2 AND value = $3"},
    {"has_item", "SELECT 1 FROM items WHERE uid = $1 AND list = $2 AND value = $3"},
    {"add_story_slots",
     "INSERT INTO story_slots(uid, story_tag, slots_count) VALUES($1, $2, $3) "
     "ON CONFLICT(uid, story_tag) DO UPDATE SET slots_count = story_slots.slots_count + excluded.slots_count"},
    {"set_daily_reward", "UPDATE accounts SET daily_day = $2, daily_last_claimed = $3 WHERE uid = $1"},
    {"increment_sync_version",
     "UPDATE accounts SET sync_version = sync_version + 1 WHERE uid = $1 RETURNING sync_version"},
    {"find_operation", "SELECT coalesce(uid, -1), answer FROM operations WHERE op_id = $1"},
    {"record_operation", "INSERT INTO operations(op_id, uid, answer) VALUES($1, $2, $3) ON CONFLICT DO NOTHING"},
    {"find_identity", "SELECT uid FROM identities WHERE kind = $1 AND external_id = $2"},
    {"unbind_identity", "DELETE FROM identities WHERE kind = $1 AND (uid = $2 OR external_id = $3)"},
    // A plain insert: a concurrent binding of the same identity fails it, and the transaction runs
    // again and finds that binding.
    {"bind_identity", "INSERT INTO identities(kind, external_id, uid) VALUES($1, $2, $3)"},
    {"forget_nonces", "DELETE FROM used_nonces WHERE expires_at <= $1"},
    {"use_nonce", "INSERT INTO used_nonces(nonce, expires_at) VALUES($1, $2) ON CONFLICT DO NOTHING"},
    {"load_throttle", "SELECT failures, last_failure_at, blocked_until FROM login_throttles WHERE key = $1"},
    // Keys of their own class (the two-number form shares no key with the one-number form).
    {"lock_throttle_key", "SELECT pg_advisory_xact_lock(19533, hashtext($1))"},
    {"load_throttle_for_update",
     "SELECT failures, last_failure_at, blocked_until FROM login_throttles WHERE key = $1 FOR UPDATE"},
    {"store_throttle",
     "INSERT INTO login_throttles(key, failures, last_failure_at, blocked_until) VALUES($1, $2, $3, $4) "
     "ON CONFLICT(key) DO UPDATE SET failures = excluded.failures, last_failure_at = excluded.last_failure_at, "
     "blocked_until = excluded.blocked_until"},
    {"clear_throttle", "DELETE FROM login_throttles WHERE key = $1"},
    {"forget_throttles", "DELETE FROM login_throttles WHERE last_failure_at < $1 AND blocked_until <= $1"},
    {"load_economy",
     "SELECT a.tickets, a.created_at, e.ads_available, e.ad_recovery_at, e.tickets_short_since, e.newcomer_days, "
     "e.uid IS NOT NULL FROM accounts a LEFT JOIN economy e ON e.uid = a.uid WHERE a.uid = $1"},
    {"store_economy",
     "INSERT INTO economy(uid, ads_available, ad_recovery_at, tickets_short_since, newcomer_days) "
     "VALUES($1, $2, $3, $4, $5) ON CONFLICT(uid) DO UPDATE SET ads_available = excluded.ads_available, "
     "ad_recovery_at = excluded.ad_recovery_at, tickets_short_since = excluded.tickets_short_since, "
     "newcomer_days = excluded.newcomer_days"},
    {"record_refusal",
     "INSERT INTO ledger_refusals(uid, at, kind, coins, tickets, reason, reference) "
     "VALUES($1, $2, $3, $4, $5, $6, $7)"},
    {"load_refusals",
     "SELECT at, kind, coins, tickets, reason, reference FROM "
     "(SELECT * FROM ledger_refusals WHERE uid = $1 ORDER BY id DESC LIMIT $2) latest ORDER BY id"},
    {"append_event", "INSERT INTO events(uid, timestamp, type, data, received_at) VALUES($1, $2, $3, $4, $5)"},
    {"get_meta", "SELECT value FROM meta WHERE key = $1"},
    {"set_meta", "INSERT INTO meta(key, value) VALUES($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
};

constexpr Document kDocuments[] = {Document::ProfilePublic, Document::ProfilePrivate, Document::ClientData};

std::string LoadDocumentStatement(Document document) { return std::string("load_") + DocumentColumn(document); }
std::string StoreDocumentStatement(Document document) { return std::string("store_") + DocumentColumn(document); }

std::string Text(const pqxx::field& field) { return std::string(field.c_str(), field.size()); }

/// A transaction lost a race to a concurrent one, or its connection dropped before the commit:
/// it changed nothing, and running it again can succeed.
class RetryableError : public StorageError {
public:
    RetryableError(const std::string& message, bool brokenConnection)
        : StorageError(message), brokenConnection_(brokenConnection) {}
    bool BrokenConnection() const { return brokenConnection_; }

private:
    bool brokenConnection_;
};

}  // namespace

// [SECTION] URLs

namespace {

/// Where the password of a URL is: [start, end) in the user part, and the "password=" parameters.
std::vector<std::pair<size_t, size_t>> PasswordSpans(std::string_view url) {
    std::vector<std::pair<size_t, size_t>> spans;
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return spans;
    size_t authorityStart = scheme + 3;
    size_t authorityEnd = url.find_first_of("/?", authorityStart);
    if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        size_t colon = authority.substr(0, at).find(':');
        if (colon != std::string_view::npos) spans.emplace_back(authorityStart + colon + 1, authorityStart + at);
    }
    size_t query = url.find('?', authorityStart);
    while (query != std::string_view::npos && query < url.size()) {
        size_t start = query + 1;
        size_t end = url.find('&', start);
        if (end == std::string_view::npos) end = url.size();
        std::string_view parameter = url.substr(start, end - start);
        if (parameter.rfind("password=", 0) == 0) spans.emplace_back(start + 9, end);
        query = end < url.size() ? end : std::string_view::npos;
    }
    return spans;
}

}  // namespace

std::string PostgresStorage::Redacted(std::string_view url) {
    std::string out;
    size_t from = 0;
    for (auto [start, end] : PasswordSpans(url)) {
        out.append(url.substr(from, start - from));
        out += "***";
        from = end;
    }
    out.append(url.substr(from));
    return out;
}

bool PostgresStorage::HasPassword(std::string_view url) {
    for (auto [start, end] : PasswordSpans(url)) {
        if (end > start) return true;
    }
    return false;
}

// [SECTION] Session: the operations inside one transaction

class PostgresStorage::Session : public StorageSession {
public:
    Session(pqxx::transaction_base& txn, TransactionMode mode) : txn_(txn), mode_(mode) {}

    /// A database error was raised in this transaction (the work may have caught it): nothing of
    /// it can be committed.
    bool Failed() const { return failure_ != nullptr; }
    [[noreturn]] void RethrowFailure() const { std::rethrow_exception(failure_); }

    int64_t CreateAccount(const NewAccount& account) override {
        auto r = Exec("create_account", account.profilePublic, account.profilePrivate, account.clientData,
                      account.createdAt);
        int64_t uid = r[0][0].as<int64_t>();
        // Nobody else can see the row yet; it is this transaction's already.
        lockedUids_.insert(uid);
        return uid;
    }

    bool AccountExists(int64_t uid) override {
        Lock(uid);
        return !Exec("account_exists", uid).empty();
    }

    void DeleteAccount(int64_t uid) override {
        Lock(uid);
        Exec("delete_account", uid);
    }

    void AddCredential(int64_t uid, std::string_view digest) override {
        Lock(uid);
        Exec("add_credential", uid, std::string(digest));
    }

    bool HasCredential(int64_t uid, std::string_view digest) override {
        // The first use of the account in most requests: the lock comes with the check.
        if (mode_ == TransactionMode::Write && lockedUids_.insert(uid).second) {
            auto r = Exec("lock_account_has_credential", uid, std::string(digest));
            return !r.empty() && r[0][0].as<bool>();
        }
        return !Exec("has_credential", uid, std::string(digest)).empty();
    }

    SignInCheck CheckSignIn(int64_t uid, std::string_view digest, std::string_view accountKey,
                            std::string_view addressKey, int64_t now) override {
        const bool write = mode_ == TransactionMode::Write;
        // Already locked: the plain form, as HasCredential does.
        const bool lock = write && !lockedUids_.count(uid);
        auto r = Exec(lock ? "sign_in_for_write" : "sign_in", uid, std::string(digest), std::string(accountKey),
                      std::string(addressKey), now);
        SignInCheck check;
        std::optional<bool> credential;
        for (const auto& row : r) {
            if (row[0].is_null()) {
                credential = row[4].as<bool>();
                continue;
            }
            LoginThrottle state{ClampToInt32(row[1].as<int64_t>()), row[2].as<int64_t>(), row[3].as<int64_t>()};
            (Text(row[0]) == accountKey ? check.account : check.address) = state;
        }
        check.blocked =
            (check.account && check.account->BlocksAt(now)) || (check.address && check.address->BlocksAt(now));
        // The row lock came with the credential; a blocked sign-in took none.
        if (lock && !check.blocked) lockedUids_.insert(uid);
        check.credentialMatches = !check.blocked && credential.value_or(false);
        return check;
    }

    std::optional<AccountServerData> LoadServerData(int64_t uid) override {
        Lock(uid);
        AccountServerData data;
        auto account = Exec("server_data", uid);
        if (account.empty()) return std::nullopt;
        const auto& row = account[0];
        data.moneyOnAccount = ClampToInt32(row[0].as<int64_t>());
        data.ticketsOnAccount = ClampToInt32(row[1].as<int64_t>());
        data.dailyRewardDay = ClampToInt32(row[2].as<int64_t>());
        data.dailyRewardsLastClaimedDay = Text(row[3]);
        data.sharedSlotsCount = ClampToInt32(row[4].as<int64_t>());
        data.syncVersion = ClampToInt32(row[5].as<int64_t>());
        for (const auto& item : Exec("server_items", uid))
            AddListValue(data, ItemList(item[0].as<int32_t>()), Text(item[1]));
        for (const auto& slot : Exec("server_slots", uid)) {
            data.storySlotsInfo.push_back({Text(slot[0]), ClampToInt32(slot[1].as<int64_t>())});
        }
        return data;
    }

    bool ApplyBalanceChange(int64_t uid, const BalanceChange& change) override {
        Lock(uid);
        return Exec("apply_balance", uid, change.coins, change.tickets, change.reason, change.reference)
                   .affected_rows() == 1;
    }

    bool ApplyOperation(int64_t uid, const BalanceChange& change, std::string_view answer) override {
        Lock(uid);
        auto r = Exec("apply_operation", uid, change.coins, change.tickets, change.reason, change.reference,
                      std::string(answer));
        if (!r[0][0].as<bool>()) return false;
        if (!r[0][1].as<bool>()) OperationRecordedAlready(change.reference);
        return true;
    }

    bool AddItem(int64_t uid, ItemList list, std::string_view value) override {
        Lock(uid);
        return Exec("add_item", uid, int32_t(list), std::string(value)).affected_rows() == 1;
    }

    bool RemoveItem(int64_t uid, ItemList list, std::string_view value) override {
        Lock(uid);
        return Exec("remove_item", uid, int32_t(list), std::string(value)).affected_rows() == 1;
    }

    bool HasItem(int64_t uid, ItemList list, std::string_view value) override {
        Lock(uid);
        return !Exec("has_item", uid, int32_t(list), std::string(value)).empty();
    }

    void AddStorySlots(int64_t uid, std::string_view storyTag, int32_t count) override {
        Lock(uid);
        Exec("add_story_slots", uid, std::string(storyTag), count);
    }

    void SetDailyReward(int64_t uid, int32_t day, std::string_view lastClaimedDay) override {
        Lock(uid);
        Exec("set_daily_reward", uid, day, std::string(lastClaimedDay));
    }

    int32_t IncrementSyncVersion(int64_t uid) override {
        Lock(uid);
        auto r = Exec("increment_sync_version", uid);
        return r.empty() ? 0 : ClampToInt32(r[0][0].as<int64_t>());
    }

    std::string LoadDocument(int64_t uid, Document document) override {
        Lock(uid);
        auto r = Exec(LoadDocumentStatement(document), uid);
        return r.empty() ? std::string() : Text(r[0][0]);
    }

    void StoreDocument(int64_t uid, Document document, std::string_view json) override {
        Lock(uid);
        Exec(StoreDocumentStatement(document), uid, std::string(json));
    }

    std::optional<AppliedOperation> FindOperation(std::string_view opId) override {
        std::string id(opId);
        auto r = Exec("find_operation", id);
        if (r.empty()) {
            missingOperations_.insert(std::move(id));
            return std::nullopt;
        }
        return AppliedOperation{r[0][0].as<int64_t>(), Text(r[0][1])};
    }

    void RecordOperation(int64_t uid, std::string_view opId, std::string_view answer) override {
        Lock(uid);
        std::string id(opId);
        if (Exec("record_operation", id, uid, std::string(answer)).affected_rows() == 1) return;
        OperationRecordedAlready(id);
    }

    std::optional<int64_t> FindIdentity(std::string_view kind, std::string_view externalId) override {
        auto r = Exec("find_identity", std::string(kind), std::string(externalId));
        if (r.empty()) return std::nullopt;
        return r[0][0].as<int64_t>();
    }

    void BindIdentity(std::string_view kind, std::string_view externalId, int64_t uid) override {
        Lock(uid);
        Exec("unbind_identity", std::string(kind), uid, std::string(externalId));
        Exec("bind_identity", std::string(kind), std::string(externalId), uid);
    }

    bool ConsumeNonce(std::string_view nonce, int64_t expiresAt, int64_t now) override {
        Exec("forget_nonces", now);
        return Exec("use_nonce", std::string(nonce), expiresAt).affected_rows() == 1;
    }

    std::optional<LoginThrottle> LoadLoginThrottle(std::string_view key, ThrottleRead read) override {
        std::string k(key);
        pqxx::result r;
        if (read == ThrottleRead::ForUpdate && mode_ == TransactionMode::Write) {
            // The key's own lock, held to the end, since a missing row cannot be locked; the row's
            // lock keeps a concurrent success from clearing it under this transaction. Two
            // statements: the second reads what the lock's last holder committed.
            Exec("lock_throttle_key", k);
            r = Exec("load_throttle_for_update", k);
        } else {
            r = Exec("load_throttle", k);
        }
        if (r.empty()) return std::nullopt;
        return LoginThrottle{ClampToInt32(r[0][0].as<int64_t>()), r[0][1].as<int64_t>(), r[0][2].as<int64_t>()};
    }

    void StoreLoginThrottle(std::string_view key, const LoginThrottle& state) override {
        Exec("store_throttle", std::string(key), int64_t(state.failures), state.lastFailureAt, state.blockedUntil);
    }

    void ClearLoginThrottle(std::string_view key) override { Exec("clear_throttle", std::string(key)); }

    void ForgetLoginThrottles(int64_t before) override { Exec("forget_throttles", before); }

    std::optional<EconomyState> LoadEconomy(int64_t uid) override {
        Lock(uid);
        auto r = Exec("load_economy", uid);
        if (r.empty()) return std::nullopt;
        const auto& row = r[0];
        EconomyState state;
        state.ticketsOnAccount = ClampToInt32(row[0].as<int64_t>());
        state.registeredAt = Text(row[1]);
        if (row[6].as<bool>()) {
            state.adsAvailable = ClampToInt32(row[2].as<int64_t>());
            state.adRecoveryAt = row[3].as<int64_t>();
            state.ticketsShortSince = row[4].as<int64_t>();
            state.newcomerDaysCollected = ClampToInt32(row[5].as<int64_t>());
        }
        return state;
    }

    void StoreEconomy(int64_t uid, const EconomyState& state) override {
        Lock(uid);
        Exec("store_economy", uid, int64_t(state.adsAvailable), state.adRecoveryAt, state.ticketsShortSince,
             int64_t(state.newcomerDaysCollected));
    }

    void RecordRefusal(const EarnRefusal& r) override {
        Exec("record_refusal", r.uid, r.at, r.kind, r.coins, r.tickets, r.reason, r.reference);
    }

    std::vector<EarnRefusal> LoadRefusals(int64_t uid, size_t limit) override {
        std::vector<EarnRefusal> out;
        for (const auto& row : Exec("load_refusals", uid, int64_t(limit))) {
            out.push_back({uid, Text(row[0]), Text(row[1]), row[2].as<int64_t>(), row[3].as<int64_t>(), Text(row[4]),
                           Text(row[5])});
        }
        return out;
    }

    void AppendEvent(const EventRecord& event) override {
        Exec("append_event", event.uid, event.timestamp, int64_t(event.type), event.data, event.receivedAt);
    }

    std::optional<std::string> GetMeta(std::string_view key) override {
        auto r = Exec("get_meta", std::string(key));
        if (r.empty()) return std::nullopt;
        return Text(r[0][0]);
    }

    void SetMeta(std::string_view key, std::string_view value) override {
        Exec("set_meta", std::string(key), std::string(value));
    }

private:
    /// An insert of the operation found it there. The transaction stays usable, as with a
    /// refused insert elsewhere; whoever looked the id up first and found nothing lost a race,
    /// and a new run of the work finds the operation.
    [[noreturn]] void OperationRecordedAlready(const std::string& id) {
        if (missingOperations_.count(id)) {
            throw RetryableError("storage: operation " + id + " was recorded by a concurrent transaction", false);
        }
        throw StorageError("storage: operation " + id + " is recorded already");
    }

    /// The first use of an account in a write transaction locks its row until the end: every
    /// decision on what the account holds is then taken on what no one else can change meanwhile.
    void Lock(int64_t uid) {
        if (mode_ != TransactionMode::Write || !lockedUids_.insert(uid).second) return;
        Exec("lock_account", uid);
    }

    template <typename... Args>
    pqxx::result Exec(const std::string& statement, Args&&... args) {
        if (failure_) RethrowFailure();
        try {
            return txn_.exec_prepared(statement, std::forward<Args>(args)...);
        } catch (const pqxx::transaction_rollback& e) {
            // A deadlock or a serialization failure: the other transaction goes on.
            Fail(RetryableError(std::string("storage: ") + e.what(), false));
        } catch (const pqxx::unique_violation& e) {
            // A key inserted by a concurrent transaction after this one looked for it.
            Fail(RetryableError(std::string("storage: ") + e.what(), false));
        } catch (const pqxx::broken_connection& e) {
            Fail(RetryableError(std::string("storage: connection lost: ") + e.what(), true));
        } catch (const pqxx::failure& e) {
            Fail(StorageError(std::string("storage: ") + e.what()));
        }
    }

    template <typename Error>
    [[noreturn]] void Fail(Error error) {
        failure_ = std::make_exception_ptr(error);
        throw error;
    }

    pqxx::transaction_base& txn_;
    TransactionMode mode_;
    std::exception_ptr failure_;
    std::set<int64_t> lockedUids_;
    std::unordered_set<std::string> missingOperations_;
};

// [SECTION] Storage

namespace {

using WriteTransaction = pqxx::transaction<pqxx::read_committed, pqxx::read_write>;
// One snapshot for the whole read, as a reader of the embedded database sees.
using ReadTransaction = pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>;

/// A short random pause before the next run: losers of one race would meet again if they all
/// came back at once.
void PauseBeforeRun(int attempt) {
    if (attempt < 2) return;
    thread_local std::minstd_rand random(std::random_device{}());
    int spreadUs = 1000 << std::min(attempt - 1, 5);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, spreadUs)(random)));
}

}  // namespace

struct PostgresStorage::Connection {
    explicit Connection(const std::string& url) : db(url) {}
    pqxx::connection db;
};

PostgresStorage::PostgresStorage(std::string url, size_t maxConnections)
    : url_(std::move(url)), maxConnections_(std::max<size_t>(1, maxConnections)) {}

PostgresStorage::~PostgresStorage() = default;

std::unique_ptr<PostgresStorage> PostgresStorage::Open(const std::string& url, size_t maxConnections) {
    std::unique_ptr<PostgresStorage> storage(new PostgresStorage(url, maxConnections));
    storage->CreateSchema();
    return storage;
}

std::unique_ptr<PostgresStorage::Connection> PostgresStorage::Connect() {
    std::unique_ptr<Connection> connection;
    try {
        connection = std::make_unique<Connection>(url_);
        for (const Statement& statement : kStatements) connection->db.prepare(statement.name, statement.sql);
        for (Document document : kDocuments) {
            const std::string column = DocumentColumn(document);
            connection->db.prepare(LoadDocumentStatement(document),
                                   "SELECT " + column + " FROM accounts WHERE uid = $1");
            connection->db.prepare(StoreDocumentStatement(document),
                                   "UPDATE accounts SET " + column + " = $2 WHERE uid = $1");
        }
    } catch (const pqxx::failure& e) {
        // libpq's own messages name the host and the user, never the password.
        throw StorageError("storage: cannot connect to " + Redacted(url_) + ": " + e.what());
    } catch (const std::invalid_argument& e) {
        throw StorageError("storage: cannot connect to " + Redacted(url_) + ": " + e.what());
    }
    return connection;
}

std::unique_ptr<PostgresStorage::Connection> PostgresStorage::Acquire() {
    {
        std::unique_lock lock(poolMutex_);
        poolFreed_.wait(lock, [this] { return !idle_.empty() || open_ < maxConnections_; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++open_;
    }
    try {
        return Connect();
    } catch (...) {
        {
            std::lock_guard lock(poolMutex_);
            --open_;
        }
        poolFreed_.notify_one();
        throw;
    }
}

void PostgresStorage::Release(std::unique_ptr<Connection> connection, bool broken) {
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::lock_guard lock(poolMutex_);
        if (broken) {
            // A dropped connection mostly means a restarted or failed-over server: the idle ones
            // went with it, and each would cost a failed run to find out.
            closing = std::move(idle_);
            idle_.clear();
            open_ -= closing.size() + 1;
        } else if (!connection->db.is_open()) {
            --open_;
        } else {
            idle_.push_back(std::move(connection));
        }
    }
    poolFreed_.notify_all();
}

void PostgresStorage::CreateSchema() {
    auto connection = Connect();
    try {
        pqxx::work txn(connection->db);
        txn.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLockKey);
        // Made only when missing, so a database user without the right to create tables can
        // use tables an administrator made.
        if (txn.exec("SELECT to_regclass('schema_version') IS NULL")[0][0].as<bool>()) {
            txn.exec(kSchema);
            txn.exec(kUpgradeTo3);
            txn.exec_params("INSERT INTO schema_version(version) VALUES($1)", kSchemaVersion);
        } else if (txn.exec("SELECT max(version) FROM schema_version")[0][0].as<int>(0) < 3) {
            txn.exec(kUpgradeTo3);
            txn.exec_params("UPDATE schema_version SET version = $1", kSchemaVersion);
        }
        txn.commit();
    } catch (const pqxx::failure& e) {
        throw StorageError("storage: cannot make the tables in " + Redacted(url_) + ": " + e.what());
    }
    {
        std::lock_guard lock(poolMutex_);
        ++open_;
    }
    Release(std::move(connection), false);
}

template <typename Transaction>
void PostgresStorage::RunOnce(Connection& connection, TransactionMode mode,
                              const std::function<bool(StorageSession&)>& work) {
    std::optional<Transaction> txn;
    try {
        txn.emplace(connection.db);
    } catch (const pqxx::broken_connection& e) {
        throw RetryableError(std::string("storage: connection lost: ") + e.what(), true);
    } catch (const pqxx::failure& e) {
        throw StorageError(std::string("storage: ") + e.what());
    }
    Session session(*txn, mode);
    bool commit = false;
    try {
        commit = work(session);
    } catch (const RetryableError&) {
        throw;
    } catch (...) {
        // The work's own exception, unless the database had failed under it first.
        if (session.Failed()) session.RethrowFailure();
        throw;
    }
    // A database error the work caught leaves nothing that can be committed.
    if (session.Failed()) session.RethrowFailure();
    if (!commit) {
        txn->abort();
        return;
    }
    try {
        txn->commit();
    } catch (const pqxx::in_doubt_error& e) {
        // Whether it was applied is unknown, so it is not run again: the caller answers an error,
        // and a client's re-send of an operation finds the operation if it was applied.
        throw StorageError(std::string("storage: connection lost while committing: ") + e.what());
    } catch (const pqxx::broken_connection& e) {
        throw StorageError(std::string("storage: connection lost while committing: ") + e.what());
    } catch (const pqxx::transaction_rollback& e) {
        throw RetryableError(std::string("storage: ") + e.what(), false);
    } catch (const pqxx::failure& e) {
        throw StorageError(std::string("storage: ") + e.what());
    }
}

void PostgresStorage::Transact(TransactionMode mode, const std::function<bool(StorageSession&)>& work) {
    for (int attempt = 1;; ++attempt) {
        auto connection = Acquire();
        try {
            if (mode == TransactionMode::Write) {
                RunOnce<WriteTransaction>(*connection, mode, work);
            } else {
                RunOnce<ReadTransaction>(*connection, mode, work);
            }
        } catch (const RetryableError& e) {
            Release(std::move(connection), e.BrokenConnection());
            if (attempt >= kMaxAttempts) {
                throw StorageError(std::string(e.what()) + " (gave up after " + std::to_string(attempt) + " runs)");
            }
            ++retries_;
            PauseBeforeRun(attempt);
            continue;
        } catch (...) {
            Release(std::move(connection), false);
            throw;
        }
        Release(std::move(connection), false);
        return;
    }
}

}  // namespace lumen::backend
