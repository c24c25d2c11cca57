/*
 * Starts child programs with stdout on a pipe and stderr in a file, and ends and reaps them.
 * RunCommand drains the pipe to its end and then waits for the child. BackendProcess first writes
 * the content files and builds the arguments, then reads the pipe only until the first line tells
 * the port, and leaves the child running. Stop and Kill reset both pid_ and port_, so calling
 * either again signals nobody.
 */
#include "backend_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumen::testing {
namespace fs = std::filesystem;

namespace {

/// Starts args with stdout on a pipe (returned) and stderr into errPath.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& errPath, int* stdoutRead,
            const std::string& workDir = {}) {
    int pipeFds[2];
    // The flag closes both pipe ends at execv, while the copy dup2 makes does not carry it, so the
    // new program keeps only its stdout.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // Opened before the chdir below, so a relative errPath is still taken from the test's own
        // working folder.
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, STDERR_FILENO);
        // _exit leaves without running the exit handlers and stream flushes copied from the test
        // process. 126 marks a bad working folder and 127 below a program that could not be
        // started.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // No search along PATH is made: the first argument must be the path of the program, and
        // the list must not be empty.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent still held this write end, reading the pipe would never reach end of file,
    // even after the child had gone.
    close(pipeFds[1]);
    *stdoutRead = pipeFds[0];
    return pid;
}

constexpr const char* kPrices = R"({"choicePrices": {"7": 30, "8": 500, "9": 0}})";
constexpr const char* kPromocodes = R"({"WELCOME": {"coins": 50, "tickets": 2}, "TICKETS": {"tickets": 5}})";
// The server pays only the achievements its catalogue holds and sells only its priced
// elements: those the tests' stories, mini-games and purchases use.
constexpr const char* kProfile = R"({
  "Icons": [{"path": "crown", "CoinCost": 30}], "Borders": [], "Tickets": [],
  "UserAchievements": [
    {"Category": "Story", "Achievements": [
      {"AchievementId": 17, "Name": "Popcorn", "CostOfReward": 25, "ProgressMax": -1},
      {"AchievementId": 1011, "Name": "Days", "CostOfReward": 40, "ProgressMax": 3}
    ]},
    {"Category": "Games", "Achievements": [
      {"AchievementId": 16, "CostOfReward": 15}, {"AchievementId": 20, "CostOfReward": 10},
      {"AchievementId": 30, "CostOfReward": 15}, {"AchievementId": 31, "CostOfReward": 30},
      {"AchievementId": 32, "CostOfReward": 20}, {"AchievementId": 33, "CostOfReward": 20},
      {"AchievementId": 34, "CostOfReward": 25}, {"AchievementId": 42, "CostOfReward": 15},
      {"AchievementId": 420, "CostOfReward": 20}
    ]}
  ]})";
// The stories whose slots and passes the server sells.
constexpr const char* kMenu = R"({"StoryData": [{"storyTAG": "story_a", "passKeyword": "PASS_A"}]})";
constexpr const char* kDailyReward = R"({"tiers": [{"firstDay": 0, "lastDay": 2, "reward": 10},
  {"firstDay": 3, "lastDay": 5, "reward": 20}]})";

}  // namespace

std::string BackendProgram() {
    std::string path = LUMEN_BIN_DIR;  // appended step by step: GCC 12 warns wrongly on a + chain here
    path += "/lumen-backend";
    return path;
}

CommandResult RunCommand(const std::vector<std::string>& args) {
    // With stderr in a file there is only one pipe to drain, so a child that writes much to both
    // streams cannot block on the one nobody reads.
    TempFolder scratch;
    fs::path errPath = scratch.path() / "stderr";
    int out = -1;
    pid_t pid = Spawn(args, errPath, &out);
    CommandResult result;
    char buffer[4096];
    for (;;) {
        // A return of 0 means every write end is closed. An interrupted read is tried again, and
        // another error ends the collecting.
        ssize_t n = read(out, buffer, sizeof buffer);
        if (n > 0) {
            result.out.append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out);
    int status = 0;
    // Waiting comes after the draining: a child with more output than the pipe holds would
    // otherwise block in its write and never exit.
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(errPath);
    return result;
}

BackendProcess::BackendProcess(std::vector<std::string> extraArgs, BackendOptions options) {
    // Made even without the default content, so --content names a folder that exists.
    fs::create_directories(ContentDir());
    if (options.defaultContent) {
        dir_.Write("content/server/prices.json", kPrices);
        dir_.Write("content/server/promocodes.json", kPromocodes);
        dir_.Write("content/release/lumenhall/profile/profile.json", kProfile);
        dir_.Write("content/release/lumenhall/promo/daily_reward.json", kDailyReward);
        dir_.Write("content/release/lumenhall/menu.json", kMenu);
    }
    errPath_ = dir_.path() / "backend.stderr";
    std::vector<std::string> args = {BackendProgram(), "serve"};
    if (options.ownArguments) {
        args.insert(
            args.end(),
            {"--port", std::to_string(options.port), "--db", options.db.empty() ? DbPath().string() : options.db,
             "--content", ContentDir().string(), "--client-word", kClientWord, "--clock-file", ClockFile().string()});
    }
    if (options.openEarns) {
        dir_.Write("open-earns.json", R"({"openEarns": true})");
        args.insert(args.end(), {"--config", (dir_.path() / "open-earns.json").string()});
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int out = -1;
    pid_ = Spawn(args, errPath_, &out, options.workDir);

    // The first line says where it listens.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Waits in slices of 100 ms, so the deadline is looked at again even when the server
        // prints nothing.
        pollfd pfd{out, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t n = read(out, buffer, sizeof buffer);
        // The child closed its stdout, as when it exits early. Nothing is thrown: port_ stays 0,
        // and the caller learns of it from Running().
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    close(out);
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) == 0) port_ = std::atoi(line.c_str() + prefix.size());
}

// Members are destroyed after this body, so the server has ended before dir_ removes the folder it
// works in.
BackendProcess::~BackendProcess() { Stop(); }

void BackendProcess::SetClock(std::chrono::system_clock::time_point now) const { WriteClockFile(ClockFile(), now); }

void WriteClockFile(const fs::path& file, std::chrono::system_clock::time_point now) {
    // Renamed into place, so the server never reads half a number.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Beside the target, because a rename replaces a file in one step only within the same file
    // system.
    const fs::path next = file.string() + ".next";
    std::ofstream(next, std::ios::binary | std::ios::trunc) << ms;
    fs::rename(next, file);
}

std::string BackendProcess::ErrorOutput() const { return ReadFile(errPath_); }

void BackendProcess::Kill() {
    // Also keeps kill from getting 0 or -1, which would signal a whole group of processes instead
    // of one child.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Needs no deadline, since SIGKILL cannot be caught or ignored. Without the wait the child
    // would stay as a zombie.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    port_ = 0;
}

int BackendProcess::Stop() {
    if (pid_ <= 0) return -1;
    // The result is -1 when a signal ended the server, the same value as when none was running.
    int status = EndChild(pid_, SIGTERM, std::chrono::seconds(2));
    pid_ = -1;
    port_ = 0;
    return status;
}

int EndChild(pid_t pid, int signal, std::chrono::milliseconds grace) {
    kill(pid, signal);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + grace;
    pid_t done = 0;
    // With WNOHANG, waitpid returns 0 as long as the child runs, so the loop ends as soon as the
    // child does or when the grace is used up.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lumen::testing
