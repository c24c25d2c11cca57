/*
 * Runs lumen-story through the shell and gathers its results: stdout is read from the pipe to its
 * end, then pclose gives the exit status, and stderr is read back last from a temporary file that
 * is then deleted.
 */
#include "tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumen::test {

ToolRun RunTool(const std::string& args) {
    static int counter = 0;
    auto errPath = std::filesystem::temp_directory_path() /
                   ("lumen_story_tool_err_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // `timeout` keeps a hanging run from hanging the suite.
    std::string cmd = "timeout 120 " + (std::filesystem::path(LUMEN_BIN_DIR) / "lumen-story").string() + " " + args +
                      " 2>" + errPath.string();
    ToolRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    // A shell ended by a signal has no exit status, so that counts as -1; a run cut off by timeout
    // shows as 124.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::filesystem::remove(errPath);
    return run;
}

}  // namespace lumen::test
