// Runs the built lumen-backend on a free loopback port with a database and content folder in
// a fresh temporary folder, and stops it (and removes the folder) when the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "loopback.h"
#include "test_files.h"

namespace lumen::testing {

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Runs a program to its end and collects its output.
CommandResult RunCommand(const std::vector<std::string>& args);

/// Sends a child the signal, waits `grace` for it to end, then kills it. Returns its exit status
/// (-1 when a signal ended it).
int EndChild(pid_t pid, int signal, std::chrono::milliseconds grace);

/// The built program.
std::string BackendProgram();

/// Sets the time a server or command given --clock-file FILE reads.
void WriteClockFile(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

struct BackendOptions {
    /// server/prices.json, server/promocodes.json, and the profile catalogue, daily tiers
    /// and menu (one story "story_a" with the pass "PASS_A") under release/lumenhall, written
    /// before the start.
    bool defaultContent = true;
    /// --port 0, --db, --content and --client-word of the temporary folder.
    bool ownArguments = true;
    /// With the own arguments: this port instead of a free one, and this database instead of
    /// the folder's (a server stopped and started again on the same address and accounts).
    int port = 0;
    std::string db;
    /// The working folder of the process; empty: the test's.
    std::string workDir;
    /// Every signed earn applied as sent (the "openEarns" setting), for checks of the protocol
    /// and load that are not about what an earn may claim.
    bool openEarns = false;
};

class BackendProcess {
public:
    static constexpr const char* kClientWord = "LmW4";

    /// extraArgs go after "serve" and the own arguments.
    explicit BackendProcess(std::vector<std::string> extraArgs = {}, BackendOptions options = {});
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    bool Running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& Folder() const { return dir_.path(); }
    std::filesystem::path ContentDir() const { return dir_.path() / "content"; }
    std::filesystem::path DbPath() const { return dir_.path() / "backend.db"; }
    /// The server's time (and that of grant commands given ClockFile()): until the first call,
    /// the system's. With the own arguments only.
    void SetClock(std::chrono::system_clock::time_point now) const;
    std::filesystem::path ClockFile() const { return dir_.path() / "clock"; }
    /// What the process wrote to stderr so far (after Stop: all of it).
    std::string ErrorOutput() const;

    /// SIGTERM, then SIGKILL if it does not end within two seconds. Returns the exit status.
    int Stop();
    /// SIGKILL at once, as a crash of the machine would end it.
    void Kill();

private:
    TempFolder dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path errPath_;
};

}  // namespace lumen::testing
