// SQLite back end of the game server's storage: one database file in WAL mode, a pool of
// connections (one per concurrent request), prepared statements cached per connection.
#pragma once

#include <memory>
#include <mutex>
#include <string>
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

    explicit SqliteStorage(std::string path);
    std::unique_ptr<Connection> Acquire();
    void Release(std::unique_ptr<Connection> connection);

    std::string path_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    // Writers of this process queue here rather than spinning in SQLite's busy handler; the
    // busy time-out still covers other processes (the operator commands).
    std::mutex writeMutex_;
};

}  // namespace lumen::backend
