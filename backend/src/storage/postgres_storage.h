// PostgreSQL back end of the game server's storage, for several server processes on one
// database: a pool of connections (one per concurrent transaction), prepared statements on each.
//
// Write transactions run at READ COMMITTED with row locks where a decision rests on what was
// read: the first use of an account in a write transaction locks its row, so the writes of one
// account follow one another as they do with one writer; an op id, a bound identity and a
// single-use value are unique keys; a failed-login state loaded for an update locks its key. A
// transaction that loses such a race to a concurrent one (or a deadlock, or a dropped
// connection before its commit) is rolled back and run again. Reads see one snapshot.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storage.h"

namespace lumen::backend {

class PostgresStorage : public Storage {
public:
    /// Connects to the database at `url` ("postgresql://user@host:port/name") and makes the
    /// tables when missing. At most `maxConnections` connections are open at once; more
    /// concurrent transactions wait for one. Throws StorageError; no message holds the password.
    static std::unique_ptr<PostgresStorage> Open(const std::string& url, size_t maxConnections = 32);
    ~PostgresStorage() override;

    void Transact(TransactionMode mode, const std::function<bool(StorageSession&)>& work) override;

    /// Transactions run again since the start, after losing a race to a concurrent one.
    uint64_t Retries() const { return retries_.load(); }

    /// The URL with its password (in the user part or a "password" parameter) shown as "***".
    static std::string Redacted(std::string_view url);
    static bool HasPassword(std::string_view url);

private:
    class Session;
    struct Connection;  // a database connection with the statements prepared

    PostgresStorage(std::string url, size_t maxConnections);
    std::unique_ptr<Connection> Connect();
    std::unique_ptr<Connection> Acquire();
    /// Back to the pool, or closed when it broke.
    void Release(std::unique_ptr<Connection> connection, bool broken);
    void CreateSchema();
    template <typename Transaction>
    static void RunOnce(Connection& connection, TransactionMode mode, const std::function<bool(StorageSession&)>& work);

    std::string url_;
    size_t maxConnections_;
    std::mutex poolMutex_;
    std::condition_variable poolFreed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t open_ = 0;
    std::atomic<uint64_t> retries_{0};
};

}  // namespace lumen::backend
