// Runs the built lumen-story program as a writer would, from a shell.
#pragma once

#include <string>

namespace lumen::test {

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

/// `lumen-story ARGS`: its exit code, standard output and standard error.
ToolRun RunTool(const std::string& args);

}  // namespace lumen::test
