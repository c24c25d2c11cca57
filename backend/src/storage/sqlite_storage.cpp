/*
 * Keeps accounts, balances, sign-in state and events in one SQLite file and runs the caller's work
 * inside transactions on it. Open migrates or creates the tables, then sets up a pool of
 * connections for reads, a single connection for writes and a checkpoint thread. Transact gives a
 * read its own transaction on a pooled connection; a write joins a queue, and one of the waiting
 * callers runs a whole group in one commit, each write in its own savepoint. The work sees a
 * Session, whose methods bind and step statements cached on the Connection, so one thread at a
 * time may use a connection.
 */
#include "storage/sqlite_storage.h"

#include <unordered_map>

#include <sqlite3.h>

#include "storage/stored_values.h"

namespace lumen::backend {
namespace {

// How long a statement waits for a lock held by another connection, such as another process's
// writer, before it fails with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 10000;
// 2: operation ids unique on the server and kept when their account goes; login throttles.
// 3: the economy state of accounts and the refused earns (new tables only).
constexpr int kSchemaVersion = 3;

// Run at every Open. Each statement has IF NOT EXISTS, so it adds missing tables and indexes but
// leaves an existing table as it is: a changed column needs a migration and a new kSchemaVersion.
// AUTOINCREMENT keeps the uid of a deleted account from being given out again. The events table
// has no foreign key, so its rows outlive the account.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  uid INTEGER PRIMARY KEY AUTOINCREMENT,
  coins INTEGER NOT NULL DEFAULT 0,
  tickets INTEGER NOT NULL DEFAULT 0,
  daily_day INTEGER NOT NULL DEFAULT 0,
  daily_last_claimed TEXT NOT NULL DEFAULT '',
  shared_slots INTEGER NOT NULL DEFAULT 0,
  sync_version INTEGER NOT NULL DEFAULT 0,
  profile_public TEXT NOT NULL DEFAULT '{}',
  profile_private TEXT NOT NULL DEFAULT '{}',
  client_data TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS credentials(
  uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  digest TEXT NOT NULL,
  PRIMARY KEY(uid, digest));
CREATE TABLE IF NOT EXISTS items(
  uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  list INTEGER NOT NULL,
  value TEXT NOT NULL,
  UNIQUE(uid, list, value));
CREATE TABLE IF NOT EXISTS story_slots(
  uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  story_tag TEXT NOT NULL,
  slots_count INTEGER NOT NULL,
  UNIQUE(uid, story_tag));
CREATE TABLE IF NOT EXISTS operations(
  op_id TEXT PRIMARY KEY,
  uid INTEGER REFERENCES accounts(uid) ON DELETE SET NULL,
  answer TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS login_throttles(
  key TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  last_failure_at INTEGER NOT NULL,
  blocked_until INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS login_throttles_by_last_failure ON login_throttles(last_failure_at);
CREATE TABLE IF NOT EXISTS ledger(
  id INTEGER PRIMARY KEY,
  uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL,
  coins INTEGER NOT NULL,
  tickets INTEGER NOT NULL,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));
CREATE INDEX IF NOT EXISTS ledger_by_uid ON ledger(uid);
CREATE TABLE IF NOT EXISTS identities(
  kind TEXT NOT NULL,
  external_id TEXT NOT NULL,
  uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  PRIMARY KEY(kind, external_id));
CREATE INDEX IF NOT EXISTS identities_by_uid ON identities(uid);
CREATE TABLE IF NOT EXISTS events(
  id INTEGER PRIMARY KEY,
  uid INTEGER NOT NULL,
  timestamp TEXT NOT NULL,
  type INTEGER NOT NULL,
  data TEXT NOT NULL,
  received_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS used_nonces(
  nonce TEXT PRIMARY KEY,
  expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS economy(
  uid INTEGER PRIMARY KEY REFERENCES accounts(uid) ON DELETE CASCADE,
  ads_available INTEGER NOT NULL,
  ad_recovery_at INTEGER NOT NULL,
  tickets_short_since INTEGER NOT NULL,
  newcomer_days INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS ledger_refusals(
  id INTEGER PRIMARY KEY,
  uid INTEGER NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
  at TEXT NOT NULL,
  kind TEXT NOT NULL,
  coins INTEGER NOT NULL,
  tickets INTEGER NOT NULL,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS ledger_refusals_by_uid ON ledger_refusals(uid);
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL);
)sql";

// Version 1 kept operation ids per account: the same id could be applied once on every account.
// The first account to apply an id keeps it.
constexpr const char* kMigrateFrom1 = R"sql(
ALTER TABLE operations RENAME TO operations_v1;
CREATE TABLE operations(
  op_id TEXT PRIMARY KEY,
  uid INTEGER REFERENCES accounts(uid) ON DELETE SET NULL,
  answer TEXT NOT NULL);
INSERT OR IGNORE INTO operations(op_id, uid, answer) SELECT op_id, uid, answer FROM operations_v1 ORDER BY rowid;
DROP TABLE operations_v1;
)sql";

}  // namespace

// [SECTION] Connection and statements

class SqliteStorage::Connection {
public:
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
    // once. The pool ensures this for reads, and batchRunning_ for the writer.
    explicit Connection(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        // SQLite usually hands back a handle even when opening fails, and it must be closed. The
        // message is read first because it belongs to the handle; without a handle only the code
        // can be described.
        if (rc != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("storage: cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Off by default and set per connection. Without it, deleting an account would neither
        // cascade to its rows nor clear the uid of its operations.
        Exec("PRAGMA foreign_keys = ON");
        // With the write-ahead log, NORMAL does not sync the log at every commit: a power loss can
        // drop the latest commits but does not corrupt the database.
        Exec("PRAGMA synchronous = NORMAL");
    }

    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    ~Connection() {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    // Takes several statements in one string, as the schema and the migration need, and stops at
    // the first that fails. The text is parsed at every call.
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw StorageError(std::string("storage: ") + message);
        }
    }

    // For rollbacks on error paths, where the first error is the one to report and SQLite may have
    // ended the transaction already.
    void ExecQuietly(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    /// Exec of a statement that runs again and again (the group commit's BEGIN, SAVEPOINT,
    /// RELEASE, COMMIT): prepared once rather than parsed at every use.
    void Run(const char* sql) {
        // The reset comes before the check so that a failed statement is ready for its next use
        // too; sqlite3_reset reports the step's error again, so the message still fits.
        sqlite3_stmt* statement = Prepare(sql);
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw StorageError(std::string("storage: ") + sqlite3_errmsg(db_));
    }

    // Caches by the exact SQL text, and the connection keeps ownership of the statement. Values
    // must be bound rather than written into the text, or the cache would gain an entry per value.
    sqlite3_stmt* Prepare(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            throw StorageError(std::string("storage: cannot prepare: ") + sqlite3_errmsg(db_));
        }
        statements_.emplace(sql, statement);
        return statement;
    }

    sqlite3* Handle() { return db_; }

    // A new database file gives 0, so it is not taken for version 1 and skips the migration.
    int UserVersion() {
        sqlite3_stmt* statement = Prepare("PRAGMA user_version");
        int version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
        sqlite3_reset(statement);
        return version;
    }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

namespace {

/// One use of a cached prepared statement: binds in order, steps, and resets when done.
class Query {
public:
    // The db handle serves only error messages and Changes; the statement stays owned by the
    // connection's cache.
    Query(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    // The reset matters for look-ups that stop after one row: the cached statement would otherwise
    // still be running, and binding it at its next use would fail.
    ~Query() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // A copy's destructor would reset the statement under the other's hands. Make can still return
    // a Query by value, since C++17 builds the result in place.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // SQLite numbers parameters from 1, hence the increment before use. In statements with ?1, ?2
    // the order of the Bind calls must follow those numbers, not the places where they appear.
    Query& Bind(int64_t value) {
        Check(sqlite3_bind_int64(statement_, ++index_, value));
        return *this;
    }
    Query& Bind(std::string_view value) {
        // Not copied: the values outlive the query, which clears its bindings when it goes.
        Check(sqlite3_bind_text(statement_, ++index_, value.data(), int(value.size()), SQLITE_STATIC));
        return *this;
    }

    /// true while a row is available.
    bool Step() {
        // A broken constraint, such as a duplicate primary key, also ends in the exception; in a
        // write this undoes the savepoint of that write alone.
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("storage: ") + sqlite3_errmsg(db_));
    }
    void Run() {
        while (Step()) {}
    }

    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    // SQL NULL becomes an empty string. The text is fetched before its length because
    // sqlite3_column_text may convert the value, and sqlite3_column_bytes then gives the size of
    // the converted form.
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, size_t(sqlite3_column_bytes(statement_, column))) : std::string();
    }
    // Counts the rows of the connection's latest INSERT, UPDATE or DELETE, so read it right after
    // Run. An INSERT OR IGNORE that was ignored gives 0; rows removed by a cascade are not
    // counted.
    int Changes() const { return sqlite3_changes(db_); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw StorageError(std::string("storage: bind: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* statement_;
    int index_ = 0;
};

}  // namespace

// [SECTION] Session: the operations inside one transaction

class SqliteStorage::Session : public StorageSession {
public:
    // Neither begins nor ends a transaction: TransactRead and RunBatch do that around it, and the
    // session must not be used after the work returns.
    explicit Session(Connection& connection) : c_(connection) {}

    // Columns not named here take the defaults of the schema, so an account starts with 0 coins
    // and 0 tickets. The uid is the table's rowid, which is why the last insert's rowid is the new
    // uid.
    int64_t CreateAccount(const NewAccount& account) override {
        auto q = Make(
            "INSERT INTO accounts(profile_public, profile_private, client_data, created_at) "
            "VALUES(?, ?, ?, ?)");
        q.Bind(account.profilePublic).Bind(account.profilePrivate).Bind(account.clientData).Bind(account.createdAt);
        q.Run();
        return sqlite3_last_insert_rowid(c_.Handle());
    }

    bool AccountExists(int64_t uid) override {
        auto q = Make("SELECT 1 FROM accounts WHERE uid = ?");
        q.Bind(uid);
        return q.Step();
    }

    // Foreign keys do the rest: credentials, items, story slots, ledger, refusals, identities and
    // economy rows go with the account. Its operations stay with a NULL uid, so their ids remain
    // taken.
    void DeleteAccount(int64_t uid) override {
        auto q = Make("DELETE FROM accounts WHERE uid = ?");
        q.Bind(uid);
        q.Run();
    }

    // Adding the same digest again changes nothing. IGNORE does not cover foreign keys, so an
    // unknown uid still throws.
    void AddCredential(int64_t uid, std::string_view digest) override {
        auto q = Make("INSERT OR IGNORE INTO credentials(uid, digest) VALUES(?, ?)");
        q.Bind(uid).Bind(digest);
        q.Run();
    }

    bool HasCredential(int64_t uid, std::string_view digest) override {
        auto q = Make("SELECT 1 FROM credentials WHERE uid = ? AND digest = ?");
        q.Bind(uid).Bind(digest);
        return q.Step();
    }

    // The credential is looked up only when neither key is blocked, so a blocked sign-in reports
    // credentialMatches as false even for the right digest. An empty addressKey leaves the address
    // out of the check.
    SignInCheck CheckSignIn(int64_t uid, std::string_view digest, std::string_view accountKey,
                            std::string_view addressKey, int64_t now) override {
        // In process, three plain look-ups cost less than one statement that does all three.
        SignInCheck check;
        check.account = LoadLoginThrottle(accountKey, ThrottleRead::Check);
        if (!addressKey.empty()) check.address = LoadLoginThrottle(addressKey, ThrottleRead::Check);
        check.blocked =
            (check.account && check.account->BlocksAt(now)) || (check.address && check.address->BlocksAt(now));
        check.credentialMatches = !check.blocked && HasCredential(uid, digest);
        return check;
    }

    // Gives nullopt when the account does not exist. The three queries agree with each other
    // because the surrounding transaction reads one snapshot. Ordering by rowid returns items and
    // story slots in the order they were added.
    std::optional<AccountServerData> LoadServerData(int64_t uid) override {
        AccountServerData data;
        {
            auto q = Make(
                "SELECT coins, tickets, daily_day, daily_last_claimed, shared_slots, sync_version "
                "FROM accounts WHERE uid = ?");
            q.Bind(uid);
            if (!q.Step()) return std::nullopt;
            data.moneyOnAccount = ClampToInt32(q.Int(0));
            data.ticketsOnAccount = ClampToInt32(q.Int(1));
            data.dailyRewardDay = ClampToInt32(q.Int(2));
            data.dailyRewardsLastClaimedDay = q.Text(3);
            data.sharedSlotsCount = ClampToInt32(q.Int(4));
            data.syncVersion = ClampToInt32(q.Int(5));
        }
        {
            auto q = Make("SELECT list, value FROM items WHERE uid = ? ORDER BY rowid");
            q.Bind(uid);
            while (q.Step()) AddListValue(data, ItemList(q.Int(0)), q.Text(1));
        }
        {
            auto q = Make("SELECT story_tag, slots_count FROM story_slots WHERE uid = ? ORDER BY rowid");
            q.Bind(uid);
            while (q.Step()) data.storySlotsInfo.push_back({q.Text(0), ClampToInt32(q.Int(1))});
        }
        return data;
    }

    // The range check sits in the UPDATE itself, so both balances change or neither does. With 50
    // coins and a change of -80, 50 - 80 = -30 lies outside 0 to 2147483647: no row matches,
    // Changes gives 0, and the method returns false without a ledger row. An unknown uid gives
    // false as well. A change of 0 still matches the row and is entered in the ledger.
    bool ApplyBalanceChange(int64_t uid, const BalanceChange& change) override {
        {
            auto q = Make(
                "UPDATE accounts SET coins = coins + ?1, tickets = tickets + ?2 "
                "WHERE uid = ?3 AND coins + ?1 BETWEEN 0 AND 2147483647 "
                "AND tickets + ?2 BETWEEN 0 AND 2147483647");
            q.Bind(change.coins).Bind(change.tickets).Bind(uid);
            q.Run();
            if (q.Changes() != 1) return false;
        }
        auto q = Make("INSERT INTO ledger(uid, reason, reference, coins, tickets) VALUES(?, ?, ?, ?, ?)");
        q.Bind(uid).Bind(change.reason).Bind(change.reference).Bind(change.coins).Bind(change.tickets);
        q.Run();
        return true;
    }

    // The change's reference doubles as the operation id. A refused change records no operation,
    // so the id stays free for another try. If the id is already taken, RecordOperation throws,
    // and the rollback of the write takes the balance change back with it.
    bool ApplyOperation(int64_t uid, const BalanceChange& change, std::string_view answer) override {
        if (!ApplyBalanceChange(uid, change)) return false;
        RecordOperation(uid, change.reference, answer);
        return true;
    }

    // Returns true only when the value is new to that list of the account; the UNIQUE constraint
    // turns a duplicate into an ignored insert.
    bool AddItem(int64_t uid, ItemList list, std::string_view value) override {
        auto q = Make("INSERT OR IGNORE INTO items(uid, list, value) VALUES(?, ?, ?)");
        q.Bind(uid).Bind(int64_t(list)).Bind(value);
        q.Run();
        return q.Changes() == 1;
    }

    bool RemoveItem(int64_t uid, ItemList list, std::string_view value) override {
        auto q = Make("DELETE FROM items WHERE uid = ? AND list = ? AND value = ?");
        q.Bind(uid).Bind(int64_t(list)).Bind(value);
        q.Run();
        return q.Changes() == 1;
    }

    bool HasItem(int64_t uid, ItemList list, std::string_view value) override {
        auto q = Make("SELECT 1 FROM items WHERE uid = ? AND list = ? AND value = ?");
        q.Bind(uid).Bind(int64_t(list)).Bind(value);
        return q.Step();
    }

    // Adds to the stored count rather than replacing it: 2 slots and then 3 for the same story
    // leave 5.
    void AddStorySlots(int64_t uid, std::string_view storyTag, int32_t count) override {
        auto q = Make(
            "INSERT INTO story_slots(uid, story_tag, slots_count) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(uid, story_tag) DO UPDATE SET slots_count = slots_count + ?3");
        q.Bind(uid).Bind(storyTag).Bind(int64_t(count));
        q.Run();
    }

    void SetDailyReward(int64_t uid, int32_t day, std::string_view lastClaimedDay) override {
        auto q = Make("UPDATE accounts SET daily_day = ?, daily_last_claimed = ? WHERE uid = ?");
        q.Bind(int64_t(day)).Bind(lastClaimedDay).Bind(uid);
        q.Run();
    }

    // Returns 0 when there is no such account. An existing one starts at 0, so its first increment
    // returns 1.
    int32_t IncrementSyncVersion(int64_t uid) override {
        auto q = Make("UPDATE accounts SET sync_version = sync_version + 1 WHERE uid = ? RETURNING sync_version");
        q.Bind(uid);
        if (!q.Step()) return 0;
        // Read before Run, which steps past the row and brings the UPDATE to its end.
        int32_t version = ClampToInt32(q.Int(0));
        q.Run();
        return version;
    }

    // A column name cannot be a bound parameter, so it becomes part of the SQL text and each
    // column gets its own cached statement. A missing account gives an empty string.
    std::string LoadDocument(int64_t uid, Document document) override {
        auto q = Make(std::string("SELECT ") + DocumentColumn(document) + " FROM accounts WHERE uid = ?");
        q.Bind(uid);
        return q.Step() ? q.Text(0) : std::string();
    }

    void StoreDocument(int64_t uid, Document document, std::string_view json) override {
        auto q = Make(std::string("UPDATE accounts SET ") + DocumentColumn(document) + " = ? WHERE uid = ?");
        q.Bind(json).Bind(uid);
        q.Run();
    }

    // An operation whose account was deleted is still found, with -1 as its uid. No account has
    // that number, since uids count up from 1.
    std::optional<AppliedOperation> FindOperation(std::string_view opId) override {
        auto q = Make("SELECT ifnull(uid, -1), answer FROM operations WHERE op_id = ?");
        q.Bind(opId);
        if (!q.Step()) return std::nullopt;
        return AppliedOperation{q.Int(0), q.Text(1)};
    }

    // A plain INSERT on purpose: an id already used, on whatever account, breaks the primary key
    // and throws, which undoes the write it belongs to.
    void RecordOperation(int64_t uid, std::string_view opId, std::string_view answer) override {
        auto q = Make("INSERT INTO operations(uid, op_id, answer) VALUES(?, ?, ?)");
        q.Bind(uid).Bind(opId).Bind(answer);
        q.Run();
    }

    std::optional<int64_t> FindIdentity(std::string_view kind, std::string_view externalId) override {
        auto q = Make("SELECT uid FROM identities WHERE kind = ? AND external_id = ?");
        q.Bind(kind).Bind(externalId);
        if (!q.Step()) return std::nullopt;
        return q.Int(0);
    }

    // Keeps at most one external id per account and kind, and one account per external id. If
    // account 1 holds "a" and account 2 holds "b", binding "b" to account 1 deletes both rows and
    // inserts one, leaving account 2 without an identity of that kind.
    void BindIdentity(std::string_view kind, std::string_view externalId, int64_t uid) override {
        {
            auto q = Make("DELETE FROM identities WHERE kind = ? AND (uid = ? OR external_id = ?)");
            q.Bind(kind).Bind(uid).Bind(externalId);
            q.Run();
        }
        auto q = Make("INSERT INTO identities(kind, external_id, uid) VALUES(?, ?, ?)");
        q.Bind(kind).Bind(externalId).Bind(uid);
        q.Run();
    }

    // The primary key decides: the first insert returns true, a repeat false. Expired rows go
    // first, which keeps the table small, but it also means a nonce is remembered only until
    // expiresAt; with now = 100, one that expires at 100 is already forgotten.
    bool ConsumeNonce(std::string_view nonce, int64_t expiresAt, int64_t now) override {
        {
            auto q = Make("DELETE FROM used_nonces WHERE expires_at <= ?");
            q.Bind(now);
            q.Run();
        }
        auto q = Make("INSERT OR IGNORE INTO used_nonces(nonce, expires_at) VALUES(?, ?)");
        q.Bind(nonce).Bind(expiresAt);
        q.Run();
        return q.Changes() == 1;
    }

    // Writes of this process take turns, and other processes' wait: the state stays as loaded.
    std::optional<LoginThrottle> LoadLoginThrottle(std::string_view key, ThrottleRead) override {
        auto q = Make("SELECT failures, last_failure_at, blocked_until FROM login_throttles WHERE key = ?");
        q.Bind(key);
        if (!q.Step()) return std::nullopt;
        return LoginThrottle{ClampToInt32(q.Int(0)), q.Int(1), q.Int(2)};
    }

    // Replaces all three values and adds nothing up. A caller that counts failures must load and
    // store in the same write transaction, or a failure counted in between is lost.
    void StoreLoginThrottle(std::string_view key, const LoginThrottle& state) override {
        auto q = Make(
            "INSERT INTO login_throttles(key, failures, last_failure_at, blocked_until) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(key) DO UPDATE SET failures = ?2, last_failure_at = ?3, blocked_until = ?4");
        q.Bind(key).Bind(int64_t(state.failures)).Bind(state.lastFailureAt).Bind(state.blockedUntil);
        q.Run();
    }

    void ClearLoginThrottle(std::string_view key) override {
        auto q = Make("DELETE FROM login_throttles WHERE key = ?");
        q.Bind(key);
        q.Run();
    }

    // Both conditions are needed so that a running block survives. With before = 1000, a last
    // failure at 900 goes if its block ended at 950, but stays if it lasts until 1200.
    void ForgetLoginThrottles(int64_t before) override {
        auto q = Make("DELETE FROM login_throttles WHERE last_failure_at < ?1 AND blocked_until <= ?1");
        q.Bind(before);
        q.Run();
    }

    // Gives nullopt only when the account is missing. An account that has no economy row yet keeps
    // the defaults of EconomyState.
    std::optional<EconomyState> LoadEconomy(int64_t uid) override {
        auto q = Make(
            "SELECT a.tickets, a.created_at, e.ads_available, e.ad_recovery_at, e.tickets_short_since, "
            "e.newcomer_days, e.uid IS NOT NULL FROM accounts a LEFT JOIN economy e ON e.uid = a.uid "
            "WHERE a.uid = ?");
        q.Bind(uid);
        if (!q.Step()) return std::nullopt;
        EconomyState state;
        state.ticketsOnAccount = ClampToInt32(q.Int(0));
        state.registeredAt = q.Text(1);
        // Column 6 tells whether the join found an economy row. Without this check the NULL
        // columns would read as 0 and overwrite the defaults.
        if (q.Int(6) != 0) {
            state.adsAvailable = ClampToInt32(q.Int(2));
            state.adRecoveryAt = q.Int(3);
            state.ticketsShortSince = q.Int(4);
            state.newcomerDaysCollected = ClampToInt32(q.Int(5));
        }
        return state;
    }

    // Tickets and the registration time are loaded with the state but not stored here: they live
    // in the accounts table, and tickets change through ApplyBalanceChange.
    void StoreEconomy(int64_t uid, const EconomyState& state) override {
        auto q = Make(
            "INSERT INTO economy(uid, ads_available, ad_recovery_at, tickets_short_since, newcomer_days) "
            "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(uid) DO UPDATE SET ads_available = ?2, ad_recovery_at = ?3, "
            "tickets_short_since = ?4, newcomer_days = ?5");
        q.Bind(uid)
            .Bind(int64_t(state.adsAvailable))
            .Bind(state.adRecoveryAt)
            .Bind(state.ticketsShortSince)
            .Bind(int64_t(state.newcomerDaysCollected));
        q.Run();
    }

    void RecordRefusal(const EarnRefusal& r) override {
        auto q = Make(
            "INSERT INTO ledger_refusals(uid, at, kind, coins, tickets, reason, reference) "
            "VALUES(?, ?, ?, ?, ?, ?, ?)");
        q.Bind(r.uid).Bind(r.at).Bind(r.kind).Bind(r.coins).Bind(r.tickets).Bind(r.reason).Bind(r.reference);
        q.Run();
    }

    // The inner query picks the newest rows, the outer one puts them back in time order. With ids
    // 1 to 5 and a limit of 2, it picks 5 and 4 and returns 4, then 5.
    std::vector<EarnRefusal> LoadRefusals(int64_t uid, size_t limit) override {
        auto q = Make(
            "SELECT at, kind, coins, tickets, reason, reference FROM "
            "(SELECT * FROM ledger_refusals WHERE uid = ? ORDER BY id DESC LIMIT ?) ORDER BY id");
        q.Bind(uid).Bind(int64_t(limit));
        std::vector<EarnRefusal> out;
        while (q.Step()) out.push_back({uid, q.Text(0), q.Text(1), q.Int(2), q.Int(3), q.Text(4), q.Text(5)});
        return out;
    }

    void AppendEvent(const EventRecord& event) override {
        auto q = Make("INSERT INTO events(uid, timestamp, type, data, received_at) VALUES(?, ?, ?, ?, ?)");
        q.Bind(event.uid).Bind(event.timestamp).Bind(int64_t(event.type)).Bind(event.data).Bind(event.receivedAt);
        q.Run();
    }

    std::optional<std::string> GetMeta(std::string_view key) override {
        auto q = Make("SELECT value FROM meta WHERE key = ?");
        q.Bind(key);
        if (!q.Step()) return std::nullopt;
        return q.Text(0);
    }

    void SetMeta(std::string_view key, std::string_view value) override {
        auto q =
            Make("INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        q.Bind(key).Bind(value);
        q.Run();
    }

private:
    // Two queries with the same text must not be alive at once on a connection, since they would
    // share one statement and its bindings.
    Query Make(const std::string& sql) { return Query(c_.Handle(), c_.Prepare(sql)); }

    Connection& c_;
};

// [SECTION] Storage

namespace {

// Writes taken into one transaction at most; a bigger group would make its first caller wait.
constexpr size_t kMaxBatch = 256;
// Commits after which the log is checkpointed (SQLite's own default is every 1,000 pages).
constexpr int kCommitsPerCheckpoint = 200;

}  // namespace

// A queued write, living on the stack of the caller that waits for it. The queue and the batch
// hold plain pointers to it, valid because TransactWrite does not return before done is set.
// writeMutex_ guards done; the error is written by the leading caller before that and read by the
// owner after.
struct SqliteStorage::PendingWrite {
    const std::function<bool(StorageSession&)>* work = nullptr;
    bool done = false;
    std::exception_ptr error;
    // Each waiter is woken on its own: when its write is done, or when it is to lead.
    std::condition_variable wake;
};

SqliteStorage::SqliteStorage(std::string path) : path_(std::move(path)) {}

// The flag is set under the mutex so that the loop cannot miss it between its check and its wait.
// The join must come before the members go, as the thread uses them. If Open failed before
// starting the thread, there is nothing to join.
SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path) {
    std::unique_ptr<SqliteStorage> storage(new SqliteStorage(path));
    auto connection = std::make_unique<Connection>(path);
    // Must precede BEGIN, as the journal mode cannot be switched to WAL inside a transaction. The
    // setting is stored in the file, so later connections find it in place.
    connection->Exec("PRAGMA journal_mode = WAL");
    // Takes the write lock before the version is read, so of two processes starting together the
    // second sees the finished work of the first and does not migrate again.
    connection->Exec("BEGIN IMMEDIATE");
    try {
        if (connection->UserVersion() == 1) connection->Exec(kMigrateFrom1);
        connection->Exec(kSchema);
        connection->Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        connection->Exec("COMMIT");
    } catch (...) {
        connection->ExecQuietly("ROLLBACK");
        throw;
    }
    // Becomes the first idle connection for reads; the writer gets one of its own.
    storage->Release(std::move(connection));
    storage->writer_ = std::make_unique<Connection>(path);
    // The checkpoint thread does this work, away from the writers.
    storage->writer_->Exec("PRAGMA wal_autocheckpoint = 0");
    // Started last, when everything it uses is in place. The raw pointer stays valid because the
    // destructor joins the thread.
    storage->checkpointer_ = std::thread([raw = storage.get()] { raw->CheckpointLoop(); });
    return storage;
}

// Does not limit the number of connections: with none idle it opens another, outside the lock
// since that is slow. The most recently returned one is taken first. As Release keeps them all,
// the pool grows to the highest number of reads that ran at once.
std::unique_ptr<SqliteStorage::Connection> SqliteStorage::Acquire() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    return std::make_unique<Connection>(path_);
}

void SqliteStorage::Release(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(poolMutex_);
    idle_.push_back(std::move(connection));
}

void SqliteStorage::Transact(TransactionMode mode, const std::function<bool(StorageSession&)>& work) {
    if (mode == TransactionMode::Write) {
        TransactWrite(work);
    } else {
        TransactRead(work);
    }
}

// A plain BEGIN takes no lock, and the snapshot is fixed by the first read rather than here. The
// connection goes back to the pool on every path, after a rollback if the work or the COMMIT
// threw, so that the next user does not find a transaction open.
void SqliteStorage::TransactRead(const std::function<bool(StorageSession&)>& work) {
    auto connection = Acquire();
    try {
        connection->Exec("BEGIN");
    } catch (...) {
        Release(std::move(connection));
        throw;
    }
    try {
        Session session(*connection);
        bool commit = work(session);
        connection->Exec(commit ? "COMMIT" : "ROLLBACK");
    } catch (...) {
        connection->ExecQuietly("ROLLBACK");
        Release(std::move(connection));
        throw;
    }
    Release(std::move(connection));
}

// Group commit: one caller leads and runs the queued writes in one transaction, so they share the
// cost of a commit. The work may therefore run on another caller's thread and must not rely on
// thread-local state. It must not start a write transaction itself either, as it would wait for
// the group it is part of. With 300 writes queued, the first group takes 256 and the first of the
// other 44 is woken to lead the next.
void SqliteStorage::TransactWrite(const std::function<bool(StorageSession&)>& work) {
    PendingWrite mine;
    mine.work = &work;
    std::unique_lock lock(writeMutex_);
    pendingWrites_.push_back(&mine);
    // A wake-up is only a hint: a newcomer may have taken the lead before the woken caller got the
    // lock. It then waits again, and its write is in that group or still queued.
    while (!mine.done) {
        if (batchRunning_) {
            mine.wake.wait(lock);
            continue;
        }
        // No group at work: this caller runs the writes queued so far, its own among them
        // unless too many came before it (then it leads again).
        batchRunning_ = true;
        std::vector<PendingWrite*> batch;
        while (!pendingWrites_.empty() && batch.size() < kMaxBatch) {
            batch.push_back(pendingWrites_.front());
            pendingWrites_.pop_front();
        }
        // The lock is free while the group runs, so new callers can queue up and form the next
        // group; batchRunning_ keeps them off the writer connection meanwhile.
        lock.unlock();
        RunBatch(batch);
        lock.lock();
        batchRunning_ = false;
        // Notified with the lock held: a waiter that sees done returns and destroys its condition
        // variable, so notifying after the unlock could touch one that is gone.
        for (PendingWrite* write : batch) {
            write->done = true;
            write->wake.notify_one();
        }
        // The first of those who came meanwhile leads the next group.
        if (!pendingWrites_.empty()) pendingWrites_.front()->wake.notify_one();
    }
    lock.unlock();
    // Brings an exception caught on the leading caller's thread back to the caller whose write it
    // concerns.
    if (mine.error) std::rethrow_exception(mine.error);
}

// Reports through the error of each write; one left empty means the write went through or its work
// returned false. If the second of three writes throws, the first and third are still committed.
void SqliteStorage::RunBatch(const std::vector<PendingWrite*>& batch) {
    Connection& c = *writer_;
    auto failAll = [&](std::exception_ptr error) {
        for (PendingWrite* write : batch) {
            // A write that already failed on its own keeps its more precise error.
            if (!write->error) write->error = error;
        }
    };
    try {
        // Takes the write lock at the start, so any wait for another process happens here, under
        // the busy timeout. A plain BEGIN that turned from reading to writing midway could fail at
        // once if another process had committed since its snapshot.
        c.Run("BEGIN IMMEDIATE");
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    for (PendingWrite* write : batch) {
        try {
            c.Run("SAVEPOINT write");
            Session session(c);
            bool commit = (*write->work)(session);
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is needed
            // in both cases. Work that returns false is undone without an error.
            if (!commit) c.Run("ROLLBACK TO write");
            c.Run("RELEASE write");
        } catch (...) {
            write->error = std::current_exception();
            // Autocommit being on means no transaction is open any more. Going on would be wrong:
            // the next SAVEPOINT would start a transaction of its own and its RELEASE would commit
            // it apart from the group.
            if (sqlite3_get_autocommit(c.Handle())) {
                // SQLite gave up the whole transaction (disk full, I/O error): none of the
                // group is written.
                failAll(std::make_exception_ptr(StorageError("storage: the transaction was rolled back")));
                return;
            }
            c.ExecQuietly("ROLLBACK TO write");
            c.ExecQuietly("RELEASE write");
        }
    }
    try {
        // Until this succeeds no write of the group is stored, so a failure here goes to all of
        // them, including those whose work ran without error.
        c.Run("COMMIT");
    } catch (...) {
        c.ExecQuietly("ROLLBACK");
        failAll(std::current_exception());
        return;
    }
    bool checkpoint = false;
    {
        std::lock_guard lock(checkpointMutex_);
        // Counts groups, not single writes. The checkpoint thread resets the counter under the
        // same mutex.
        checkpoint = ++commitsSinceCheckpoint_ >= kCommitsPerCheckpoint;
    }
    if (checkpoint) checkpointWake_.notify_one();
}

// Copies the write-ahead log back into the database file on a connection of its own, as the writer
// has automatic checkpoints turned off.
void SqliteStorage::CheckpointLoop() {
    std::unique_ptr<Connection> connection;
    try {
        connection = std::make_unique<Connection>(path_);
    } catch (const StorageError&) {
        return;  // the writers' log then grows until the next start checkpoints it
    }
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        // Wakes at 200 commits or after a second, whichever comes first. Three commits on a quiet
        // server are thus copied about a second later, while a second without commits passes
        // without a checkpoint.
        checkpointWake_.wait_for(lock, std::chrono::seconds(1),
                                 [this] { return stopping_ || commitsSinceCheckpoint_ >= kCommitsPerCheckpoint; });
        if (stopping_) return;
        if (commitsSinceCheckpoint_ == 0) continue;
        // Reset before the checkpoint starts, so commits made while it runs count towards the next
        // one.
        commitsSinceCheckpoint_ = 0;
        // Released during the disk work, since RunBatch needs this mutex after every commit and
        // the destructor needs it to stop the thread.
        lock.unlock();
        // Passive: copies what no reader still needs and never blocks a writer.
        sqlite3_wal_checkpoint_v2(connection->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

}  // namespace lumen::backend
