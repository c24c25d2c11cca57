// A process that writes the user data file is killed at random moments: every time, the file
// that remains parses and holds one whole state that was written.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "account/client_data_service.h"
#include "account_test_support.h"

extern char** environ;

namespace lumen {
namespace {

using testing_support::DataFolderTest;
using UserDataCrash = DataFolderTest;

// Spawns the writer and waits until its first state is on disk.
pid_t StartWriter(const std::string& folder, int first) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child drops the read end, which
    // only this process uses.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = std::string(LUMEN_BIN_DIR) + "/lumen_user_data_crash_writer";
    const std::string firstText = std::to_string(first);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(firstText.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return -1;
    }
    std::string got;
    pollfd p{out[0], POLLIN, 0};
    // The word may arrive in pieces, so the chunks are gathered and searched, with up to 20
    // seconds of waiting for each. This process has already closed its own write end, so a writer
    // that dies early gives end of file, a read of 0, instead of a wait for the timeout.
    while (got.find("ready\n") == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buf[64];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // Without the word the child may be hung or already dead; killing and reaping it leaves no
    // process behind to write into the folder.
    if (got.find("ready\n") == std::string::npos) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// The state number of a whole state, or -1 with the reason.
int CheckState(const std::string& text, std::string& why) {
    auto data = RecordFromJsonText<GameClientData>(text);
    if (!data) {
        why = "not a JSON object (" + std::to_string(text.size()) + " bytes)";
        return -1;
    }
    const int n = data->totalAdsWatched;
    // The writer's own formula, so the number alone fixes the length: state 450 must hold 100 + 50
    // = 150 stories.
    const size_t stories = static_cast<size_t>(100 + n % 400);
    if (data->likedStories.size() != stories) {
        why = "state " + std::to_string(n) + " holds " + std::to_string(data->likedStories.size()) + " stories";
        return -1;
    }
    const std::string prefix = "story-" + std::to_string(n) + "-";
    for (size_t j = 0; j < stories; ++j) {
        if (data->likedStories[j] != prefix + std::to_string(j) + std::string(80, 'x')) {
            why = "state " + std::to_string(n) + " has a foreign entry " + std::to_string(j);
            return -1;
        }
    }
    return n;
}

TEST_F(UserDataCrash, KilledWritersNeverLeaveATornFile) {
    // A fixed seed repeats the delays of 0 to 12 ms, though where in a write the kill lands still
    // depends on scheduling.
    std::mt19937 random(20240615);
    std::uniform_int_distribution<int> delayMs(0, 12);
    int first = 0;
    for (int round = 0; round < 25; ++round) {
        pid_t pid = StartWriter(folder_.string(), first);
        ASSERT_GT(pid, 0) << "the writer did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Ended by the signal and not by its own exit: the writer was still running when the kill
        // came.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        ASSERT_TRUE(ClientDataService::HasClientData()) << "round " << round;
        std::string why;
        const int n = CheckState(testing::ReadFile(ClientDataService::FilePath()), why);
        // StartWriter returned after state first was on disk, so a smaller number would be a step
        // back to older data. The -1 of a broken state fails here too, as first starts at 0 and
        // only grows.
        ASSERT_GE(n, first) << "round " << round << ": " << why;
        first = n + 1;  // the next writer goes on from what survived
    }
}

}  // namespace
}  // namespace lumen
