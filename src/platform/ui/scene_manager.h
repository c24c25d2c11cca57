// Loads scenes by name or by factory: in place of the current ones (every loaded scene is
// destroyed first), or on top of them (mini-games), and unloads an on-top scene by name.
// Requests made during a frame are carried out at the start of the next one, so an object
// may ask for its own scene to go.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"

namespace lumen {

class Engine;

class SceneManager {
public:
    explicit SceneManager(Engine& engine) : engine_(engine) {}
    ~SceneManager();

    void LoadScene(const std::string& name, SceneParameters parameters = {});
    void LoadScene(SceneFactory factory, const std::string& name, SceneParameters parameters = {});
    void LoadSceneOnTop(const std::string& name, SceneParameters parameters = {});
    void LoadSceneOnTop(SceneFactory factory, const std::string& name, SceneParameters parameters = {});
    void UnloadScene(const std::string& name);

    /// Carries out the requests in the order they were made.
    void ApplyPending();
    bool HasPending() const { return !pending_.empty(); }
    /// Destroys every loaded scene now (program exit).
    void UnloadAll();

    /// The scene loaded in place (the first one); nullptr when none.
    Scene* Active() const { return scenes_.empty() ? nullptr : scenes_.front().get(); }
    Scene* Find(const std::string& name) const;
    /// Loaded scenes, the one in place first, then those on top in loading order.
    std::vector<Scene*> LoadedScenes() const;

    Event<Scene&> SceneLoaded;
    Event<const std::string&> SceneUnloaded;

private:
    struct Request {
        enum class Kind { Single, OnTop, Unload } kind = Kind::Single;
        std::string name;
        SceneFactory factory;
        SceneParameters parameters;
    };
    void Build(Request& r);
    void Remove(size_t index);

    Engine& engine_;
    std::vector<Request> pending_;
    std::vector<std::unique_ptr<Scene>> scenes_;
};

}  // namespace lumen
