/*
 * Keeps one process-wide map from scene name to factory, with a mutex taken by each function that
 * touches it.
 */
#include "platform/ui/scene_registry.h"

#include <map>
#include <mutex>

namespace lumen {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, SceneFactory> factories;
};

Registry& GetRegistry() {
    // Built on first call, so scenes can be registered from static initialisers whatever their
    // order.
    static Registry r;
    return r;
}

}  // namespace

void RegisterScene(std::string name, SceneFactory factory) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.factories[std::move(name)] = std::move(factory);
}

void UnregisterScene(const std::string& name) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.factories.erase(name);
}

bool IsSceneRegistered(const std::string& name) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    return r.factories.contains(name);
}

SceneFactory FindSceneFactory(const std::string& name) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(name);
    // Returns a copy, so the caller runs the factory without the lock, and that factory may itself
    // use the registry.
    return it == r.factories.end() ? SceneFactory{} : it->second;
}

std::vector<std::string> RegisteredScenes() {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    // Map order makes the names come out sorted.
    for (const auto& [name, f] : r.factories) names.push_back(name);
    return names;
}

}  // namespace lumen
