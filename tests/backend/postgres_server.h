// A PostgreSQL server of the test's own: made by initdb in a fresh temporary folder, reachable
// only through a Unix socket in that folder, stopped and removed with the object. As root the
// server runs as an unprivileged user ("postgres", else "nobody"), since it refuses to run as
// root. The server's binaries are looked for in $LUMEN_POSTGRES_BIN, /usr/lib/postgresql/*/bin
// and the PATH.
#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace lumen::testing {

enum class PostgresDurability {
    Fast,  // no flushes to disk: for tests, where nothing outlives the server
    Full,  // every commit flushed, as in production: for benchmarks
};

class PostgresServer {
public:
    explicit PostgresServer(PostgresDurability durability = PostgresDurability::Fast);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Running() const { return pid_ > 0; }
    /// The server's main process; its children serve the connections.
    pid_t Pid() const { return pid_; }
    /// Why the server did not start (empty while it runs).
    const std::string& Error() const { return error_; }

    /// Makes a new, empty database and returns its URL.
    std::string CreateDatabase();
    /// Removes a database CreateDatabase made, ending its connections.
    void DropDatabase(const std::string& url);
    /// The URL of a database of this server.
    std::string Url(const std::string& database) const;
    /// Ends every client's connection to the database, as a restart of the server would.
    void CloseConnections(const std::string& url);

private:
    bool Start(PostgresDurability durability);
    void Stop();

    std::filesystem::path dir_;
    std::string error_;
    pid_t pid_ = -1;
    int databases_ = 0;
};

/// The one server of a test program: started at first use, stopped when the program ends.
/// Check Running() (and report Error()) before use.
PostgresServer& SharedPostgresServer();

}  // namespace lumen::testing
