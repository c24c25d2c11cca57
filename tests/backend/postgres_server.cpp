/*
 * Runs a throwaway PostgreSQL server for the tests: it finds the programs, picks a user to run as,
 * fills a fresh temporary folder with initdb, spawns the server and polls it with real connections
 * until one succeeds. The constructor does all of this. When a step fails, Start just returns
 * false with error_ set, and Stop then ends whatever process and removes whatever folder exists by
 * then. The database helpers open a short connection of their own for each call, so they need a
 * server that has started.
 */
#include "postgres_server.h"

#include "backend_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

namespace lumen::testing {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "lumen";

// Both paths come from the same folder, so that initdb and the server are of one version.
struct Tools {
    std::string initdb;
    std::string postgres;
};

bool Executable(const fs::path& path) { return access(path.c_str(), X_OK) == 0; }

// Searches the folder from the environment first, then the Debian folders, then the PATH; the
// first folder that holds both programs wins.
std::optional<Tools> FindTools() {
    std::vector<fs::path> dirs;
    if (const char* own = std::getenv("LUMEN_POSTGRES_BIN"); own && *own) dirs.emplace_back(own);
    // Debian keeps the server's programs off the PATH, one folder per major version.
    std::vector<fs::path> versions;
    // With an error code a missing folder gives an empty range instead of an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        versions.push_back(entry.path() / "bin");
    // Newest version first, compared as numbers: "16" comes before "9", while as text it would
    // come after it. A name that is not a number counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) > std::atoi(b.parent_path().filename().c_str());
    });
    dirs.insert(dirs.end(), versions.begin(), versions.end());
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        for (std::string dir; std::getline(list, dir, ':');) {
            if (!dir.empty()) dirs.emplace_back(dir);
        }
    }
    for (const fs::path& dir : dirs) {
        if (Executable(dir / "initdb") && Executable(dir / "postgres")) {
            return Tools{(dir / "initdb").string(), (dir / "postgres").string()};
        }
    }
    return std::nullopt;
}

/// The account the server runs as: ours, or an unprivileged one when we are root.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    bool own = true;
};

// The name is filled in only for a borrowed user, where the error about handing over the folder
// needs it.
std::optional<Account> ServerAccount() {
    if (geteuid() != 0) return Account{geteuid(), getegid(), "", true};
    for (const char* name : {"postgres", "nobody"}) {
        if (const passwd* pw = getpwnam(name)) return Account{pw->pw_uid, pw->pw_gid, name, false};
    }
    return std::nullopt;
}

/// Starts a program as the account with stdout and stderr into `log`. With `dieWithUs` the
/// program gets SIGQUIT (a PostgreSQL server's immediate stop) when this thread ends, so a
/// test killed midway leaves no server behind.
pid_t Spawn(const std::vector<std::string>& args, const Account& account, const fs::path& log, bool dieWithUs) {
    // Everything the child needs is made before the fork: other threads may hold the allocator.
    std::vector<char*> argv;
    // These pointers borrow the strings of `args`; the child has its own copy of that memory until
    // execv replaces it.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    // The parent returns here, also with -1 when the fork failed. Everything below runs in the
    // child, which must leave through execv or _exit: returning would run a second copy of the
    // test.
    if (pid != 0) return pid;
    // Opened before the change of user, so the server can write a log that its own user could not
    // open. Appending keeps the output of initdb and of the server in one file.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    // The server must not hold the test's sockets and files open.
    close_range(3, ~0U, 0);
    // The groups go first: after setuid the process no longer has the right to change them.
    if (!account.own) {
        if (setgroups(1, &account.gid) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) _exit(126);
    }
    // After the change of user, which clears it.
    if (dieWithUs) {
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // If the parent died between the fork and prctl, the signal would never come; a changed
        // parent process shows that case.
        if (getppid() != parent) _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

std::string Tail(const fs::path& log) {
    const std::string all = ReadFile(log);
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

}  // namespace

// After a failed start Stop leaves pid_ at -1 and error_ as it was, so Running() is false and
// Error() still tells the reason.
PostgresServer::PostgresServer(PostgresDurability durability) {
    if (!Start(durability)) Stop();
}

PostgresServer::~PostgresServer() { Stop(); }

bool PostgresServer::Start(PostgresDurability durability) {
    auto tools = FindTools();
    if (!tools) {
        error_ = "no initdb and postgres programs (install the postgresql package, or set LUMEN_POSTGRES_BIN)";
        return false;
    }
    auto account = ServerAccount();
    if (!account) {
        error_ = "running as root and there is no unprivileged user (postgres or nobody) to run the server";
        return false;
    }
    // The socket's path must stay short (about 100 bytes at most).
    fs::path base = fs::temp_directory_path();
    // From 60 characters, "/lumen-pg-XXXXXX" makes 76 and the socket's own file name
    // "/.s.PGSQL.5432" makes 90.
    if (base.string().size() > 60) base = "/tmp";
    std::string pattern = (base / "lumen-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make a folder in " + base.string();
        return false;
    }
    // Set only once mkdtemp has made the folder and written its real name into `pattern`, so Stop
    // never removes a folder that is not ours.
    dir_ = pattern;
    if (!account->own && chown(dir_.c_str(), account->uid, account->gid) != 0) {
        error_ = "cannot hand " + dir_.string() + " to the user " + account->name;
        return false;
    }
    const fs::path log = dir_ / "server.log";
    const std::string data = (dir_ / "data").string();

    // With "trust" the server asks for no password, which is why Url() names none. Encoding and
    // locale are fixed so that sorting does not depend on the machine.
    pid_t initdb = Spawn({tools->initdb, "-D", data, "-U", kUser, "-A", "trust", "-E", "UTF8", "--locale=C",
                          "--no-sync", "--no-instructions"},
                         *account, log, false);
    int status = 0;
    // The failed fork must be tested first: waitpid with -1 would wait for any child of the test
    // program.
    if (initdb < 0 || waitpid(initdb, &status, 0) != initdb || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "initdb failed:\n" + Tail(log);
        return false;
    }

    // An empty listen_addresses turns TCP off. The server refuses to start with wal_level=minimal
    // unless max_wal_senders is 0, so these two go together.
    std::vector<std::string> args = {tools->postgres,
                                     "-D",
                                     data,
                                     "-k",
                                     dir_.string(),
                                     "-c",
                                     "listen_addresses=",
                                     "-c",
                                     "max_connections=300",
                                     "-c",
                                     "logging_collector=off",
                                     "-c",
                                     "wal_level=minimal",
                                     "-c",
                                     "max_wal_senders=0",
                                     "-c",
                                     "max_wal_size=64MB"};
    if (durability == PostgresDurability::Fast) {
        args.insert(args.end(), {"-c", "fsync=off", "-c", "full_page_writes=off", "-c", "synchronous_commit=off"});
    }
    // The server ends with the thread that calls this, so the object must be made on a thread that
    // outlives its use.
    pid_ = Spawn(args, *account, log, true);
    if (pid_ < 0) {
        error_ = "cannot start " + tools->postgres;
        return false;
    }
    // Ready once it takes a connection; an exit on the way is a failure to start.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        try {
            pqxx::connection probe(Url("postgres"));
            return true;
        } catch (const pqxx::broken_connection&) {}
        // This call also reaps the process, so pid_ is cleared: Stop must not signal a number the
        // system may have given to another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the server stopped while starting:\n" + Tail(log);
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "the server did not take connections within 60 s:\n" + Tail(log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Can run twice, after a failed start and again in the destructor, because each part clears its
// field. The process ends before its folder is removed, since it still writes there.
void PostgresServer::Stop() {
    if (pid_ > 0) {
        // Immediate: nothing the server holds is kept.
        EndChild(pid_, SIGQUIT, std::chrono::seconds(10));
        pid_ = -1;
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        dir_.clear();
    }
}

// A host that begins with a slash is a socket folder to libpq. The URL already has a query part,
// so callers add further parameters with "&".
std::string PostgresServer::Url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_.string() + "&user=" + kUser;
}

std::string PostgresServer::CreateDatabase() {
    std::string name = "lumen_" + std::to_string(++databases_);
    pqxx::connection admin(Url("postgres"));
    // CREATE DATABASE and DROP DATABASE are refused inside a transaction block, hence
    // nontransaction here and below.
    pqxx::nontransaction txn(admin);
    // A copy of the template's files rather than a copy in the write-ahead log: half the disk.
    txn.exec("CREATE DATABASE " + name + " STRATEGY = FILE_COPY");
    return Url(name);
}

void PostgresServer::DropDatabase(const std::string& url) {
    const std::string prefix = "postgresql:///";
    size_t end = url.find('?');
    if (url.rfind(prefix, 0) != 0 || end == std::string::npos) return;
    // Connects to "postgres", because a session cannot drop the database it is connected to.
    pqxx::connection admin(Url("postgres"));
    pqxx::nontransaction txn(admin);
    txn.exec("DROP DATABASE IF EXISTS " + url.substr(prefix.size(), end - prefix.size()) + " WITH (FORCE)");
}

void PostgresServer::CloseConnections(const std::string& url) {
    // Connects to the target itself, so current_database() names it, and the query leaves out its
    // own session.
    pqxx::connection admin(url);
    pqxx::nontransaction txn(admin);
    txn.exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()");
}

PostgresServer& SharedPostgresServer() {
    // Built once, even when several threads call at the same time. A failed start is not tried
    // again; every later caller gets the same stopped server and its error.
    static PostgresServer server;
    return server;
}

}  // namespace lumen::testing
