/*
 * Queues load and unload requests and carries them out when ApplyPending is called, so a scene is
 * not torn down by its own request while its code is running. Build creates a scene and runs its
 * factory; Remove destroys one and announces it. Both work on scenes_, whose first entry is the
 * active scene.
 */
#include "platform/ui/scene_manager.h"

#include <exception>

#include "platform/debug_log.h"
#include "platform/ui/engine.h"

namespace lumen {

SceneManager::~SceneManager() { UnloadAll(); }

void SceneManager::LoadScene(const std::string& name, SceneParameters parameters) {
    pending_.push_back({Request::Kind::Single, name, {}, std::move(parameters)});
}

void SceneManager::LoadScene(SceneFactory factory, const std::string& name, SceneParameters parameters) {
    pending_.push_back({Request::Kind::Single, name, std::move(factory), std::move(parameters)});
}

void SceneManager::LoadSceneOnTop(const std::string& name, SceneParameters parameters) {
    pending_.push_back({Request::Kind::OnTop, name, {}, std::move(parameters)});
}

void SceneManager::LoadSceneOnTop(SceneFactory factory, const std::string& name, SceneParameters parameters) {
    pending_.push_back({Request::Kind::OnTop, name, std::move(factory), std::move(parameters)});
}

void SceneManager::UnloadScene(const std::string& name) { pending_.push_back({Request::Kind::Unload, name, {}, {}}); }

Scene* SceneManager::Find(const std::string& name) const {
    for (const auto& s : scenes_) {
        if (s->Name() == name) return s.get();
    }
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

void SceneManager::Remove(size_t index) {
    // The scene leaves the list before it is destroyed, so its OnDestroy hooks no longer find it
    // there. The name is copied because the event is raised after the scene is gone.
    std::unique_ptr<Scene> scene = std::move(scenes_[index]);
    scenes_.erase(scenes_.begin() + ptrdiff_t(index));
    const std::string name = scene->Name();
    scene.reset();
    SceneUnloaded.Raise(name);
}

void SceneManager::UnloadAll() {
    while (!scenes_.empty()) Remove(scenes_.size() - 1);
}

void SceneManager::Build(Request& r) {
    // Names are resolved when the request is applied, so a scene may be registered after it was
    // asked for.
    if (!r.factory) r.factory = FindSceneFactory(r.name);
    if (!r.factory) {
        DebugLog::Error("scenes: no scene named " + r.name);
        // Returning before UnloadAll keeps the current scenes when the name is unknown.
        return;
    }
    if (r.kind == Request::Kind::Single) {
        // Pointers held by the old scene's elements must not outlive them.
        engine_.Input().CancelAll();
        UnloadAll();
    }
    // Listed before the factory runs, so the factory can already find its own scene by name.
    scenes_.push_back(std::make_unique<Scene>(engine_, r.name, std::move(r.parameters)));
    Scene& scene = *scenes_.back();
    try {
        r.factory(scene);
    } catch (const std::exception& e) {
        DebugLog::Error("scenes: building " + r.name + " failed: " + e.what());
    }
    SceneLoaded.Raise(scene);
}

void SceneManager::ApplyPending() {
    while (!pending_.empty()) {
        // Taken off the queue before it runs, because hooks, factories and event handlers may
        // queue more and reallocate pending_. Those additions are handled in this same loop.
        Request r = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (r.kind == Request::Kind::Unload) {
            bool found = false;
            // Searched from the back, so among scenes sharing a name the one loaded last goes.
            for (size_t i = scenes_.size(); i-- > 0;) {
                if (scenes_[i]->Name() == r.name) {
                    Remove(i);
                    found = true;
                    break;
                }
            }
            if (!found) DebugLog::Warning("scenes: cannot unload " + r.name + ": not loaded");
            continue;
        }
        Build(r);
    }
}

}  // namespace lumen
