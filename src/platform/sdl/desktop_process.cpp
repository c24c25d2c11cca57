/*
 * Finds a program on PATH and starts it directly with posix_spawn, its standard streams tied to
 * /dev/null. Success means only that the program started; its exit status is dropped.
 */
#include "platform/sdl/desktop_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace lumen {

std::string DesktopProcess::FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // A name containing a slash is refused, so Spawn also returns false for a full path.
    if (!path || program.find('/') != std::string::npos) return {};
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

bool DesktopProcess::Spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    const std::string exe = FindOnPath(argv[0]);
    if (exe.empty()) return false;
    std::vector<char*> args;
    // posix_spawn wants non-const pointers but does not change the strings; argv owns them until
    // the call returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // Collect the child so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace lumen
