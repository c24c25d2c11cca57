// SQLite back end of the game server's storage: one database file in WAL mode, a pool of
// connections for reads (one per concurrent request), one connection for the writes of this
// process, prepared statements cached per connection.
//
// Writes are committed in groups: the writer that finds no other at work runs every write
// queued behind it in one SQLite transaction, each in its own savepoint, and commits once.
// Each write still commits or rolls back whole, in the order it came, and its caller returns
// only after the commit; a commit costs page writes, so sharing it multiplies what one
// database file takes. Checkpoints of the write-ahead log run on a thread of their own, so
// no writer waits for the disk to flush the log into the database.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/storage.h"

namespace lumen::backend {

class SqliteStorage : public Storage {
public:
    /// Opens the database file, creating it and its tables when missing. Throws StorageError.
    static std::unique_ptr<SqliteStorage> Open(const std::string& path);
    ~SqliteStorage() override;

    void Transact(TransactionMode mode, const std::function<bool(StorageSession&)>& work) override;

    const std::string& Path() const { return path_; }

private:
    class Connection;
    class Session;

    struct PendingWrite;

    explicit SqliteStorage(std::string path);
    std::unique_ptr<Connection> Acquire();
    void Release(std::unique_ptr<Connection> connection);
    void TransactRead(const std::function<bool(StorageSession&)>& work);
    void TransactWrite(const std::function<bool(StorageSession&)>& work);
    /// Runs the writes in one transaction; each one's outcome is left in it.
    void RunBatch(const std::vector<PendingWrite*>& batch);
    void CheckpointLoop();

    std::string path_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> idle_;

    // Writers of this process queue here rather than spinning in SQLite's busy handler; the
    // busy time-out still covers other processes (the operator commands).
    std::mutex writeMutex_;
    std::deque<PendingWrite*> pendingWrites_;
    bool batchRunning_ = false;
    std::unique_ptr<Connection> writer_;

    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    int commitsSinceCheckpoint_ = 0;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace lumen::backend
