/*
 * Finds the resource folder and builds paths below it. The answer is cached under a mutex on first
 * need; SetRoot replaces it, and an empty root makes the next Root() search again.
 */
#include "platform/ui/resource_paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace lumen {
namespace {

struct State {
    std::mutex mutex;
    std::string root;
};

State& GetState() {
    static State s;
    return s;
}

std::string Discover() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* env = std::getenv("LUMEN_RESOURCE_DIR"); env && *env && fs::is_directory(env, ec)) return env;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& candidate :
             {exe.parent_path() / "resources", exe.parent_path().parent_path() / "resources",
              exe.parent_path().parent_path() / "share" / "lumen" / "resources"}) {
            // Requiring the Particles subfolder keeps an unrelated folder called "resources" from
            // being taken.
            if (fs::is_directory(candidate / "Particles", ec)) return candidate.string();
        }
    }
#ifdef LUMEN_SOURCE_RESOURCE_DIR
    return LUMEN_SOURCE_RESOURCE_DIR;
#else
    return "resources";
#endif
}

}  // namespace

void ResourcePaths::SetRoot(std::string root) {
    std::lock_guard lock(GetState().mutex);
    GetState().root = std::move(root);
}

std::string ResourcePaths::Root() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // The search runs with the lock held, so Discover must not call Root or SetRoot: the mutex is
    // not recursive.
    if (s.root.empty()) s.root = Discover();
    return s.root;
}

std::string ResourcePaths::Path(const std::string& relative) { return Root() + "/" + relative; }

}  // namespace lumen
