// lumen --story-dir DIR: the program on a story folder from disk, with no game server (a
// preview for writers): the story scene starts at the chosen episode, from a save when one is
// given, and what the writer saves is reloaded while it plays.
#pragma once

#include <string>

#include "platform/sdl/sdl_application.h"
#include "scripted_run.h"

namespace CLI {
class App;
}

namespace lumen {

struct StoryDirOptions {
    std::string folder;
    std::string episode;
    std::string slotFrom;
    bool noReload = false;
};

/// Adds --story-dir, --episode, --slot-from and --no-reload to the program's options.
void AddStoryDirOptions(CLI::App& cli, StoryDirOptions& options);

/// Opens the window on the folder's story and runs until the window closes; 2 when the folder
/// or the save cannot be used (said on standard error before any window opens).
int RunStoryDir(const StoryDirOptions& options, SdlAppOptions window, ScriptedRunOptions run);

}  // namespace lumen
