// Starting a helper program of the desktop (xdg-open, notify-send) with an argument vector:
// no shell ever sees the arguments, so nothing in them is run as a command.
#pragma once

#include <string>
#include <vector>

namespace lumen {

class DesktopProcess {
public:
    /// The program's full path when it is on PATH; empty otherwise.
    static std::string FindOnPath(const std::string& program);
    /// Starts argv[0] (looked up on PATH) with the arguments, output discarded, and lets it run
    /// on its own (a helper thread collects it when it ends). False when it could not start.
    static bool Spawn(const std::vector<std::string>& argv);
};

}  // namespace lumen
