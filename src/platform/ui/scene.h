// A scene: a named set of objects with its own canvas (element tree) and its own routine
// scheduler. Scenes are built by factories (see scene_registry.h) and destroyed whole: the
// objects' OnDestroy hooks run, the routines stop, then objects and elements are freed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scheduler.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scene_object.h"

namespace lumen {

class Engine;

using SceneParameters = std::map<std::string, std::string>;

class Scene {
public:
    Scene(Engine& engine, std::string name, SceneParameters parameters);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    Engine& GetEngine() const { return engine_; }
    /// The scene's element tree (sized to the screen).
    Canvas& Root() { return *canvas_; }
    const std::shared_ptr<Canvas>& RootPtr() const { return canvas_; }
    Scheduler& Routines() { return *scheduler_; }

    /// The configuration it was loaded with (a story scene's story tag, ...).
    const SceneParameters& Parameters() const { return parameters_; }
    std::string Parameter(const std::string& key, const std::string& fallback = {}) const;

    /// Makes an object owned by this scene.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto obj = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *obj;
        Adopt(std::move(obj));
        return ref;
    }
    SceneObject& Adopt(std::unique_ptr<SceneObject> object);
    /// The first live object of type T, or nullptr.
    template <class T>
    T* Find() const {
        for (const auto& o : objects_) {
            if (o->Destroyed()) continue;
            if (auto* t = dynamic_cast<T*>(o.get())) return t;
        }
        return nullptr;
    }
    /// Runs its OnDestroy now; the object is freed after the current frame's updates.
    void Destroy(SceneObject& object);
    /// Moves an object into another scene (the engine's persistent scene, so it survives).
    void MoveTo(SceneObject& object, Scene& other);
    size_t ObjectCount() const;

    /// Live objects in creation order (the engine's update walk).
    void CollectObjects(std::vector<SceneObject*>& out) const;
    /// Frees objects destroyed earlier.
    void FreeDestroyed();
    /// OnDestroy for every object (newest first), then stops the routines.
    void Shutdown();

private:
    Engine& engine_;
    std::string name_;
    SceneParameters parameters_;
    std::shared_ptr<Canvas> canvas_;
    std::unique_ptr<Scheduler> scheduler_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    bool shutDown_ = false;
};

}  // namespace lumen
