// An object that lives in a scene: hooks for its first frame (Start), every frame (Update),
// every fixed-rate tick (FixedUpdate) and its end (OnDestroy). Objects are updated in the
// order they were made, across all scenes.
#pragma once

#include <cstdint>

namespace lumen {

class Scene;
class Engine;
class Scheduler;
struct FrameTime;

class SceneObject {
public:
    virtual ~SceneObject() = default;

    /// Before its first Update (objects made during a frame start in the next one).
    virtual void Start() {}
    virtual void Update(const FrameTime&) {}
    virtual void FixedUpdate() {}
    /// When its scene goes (or it is destroyed), before any object of the scene is freed and
    /// after the scene's routines were stopped.
    virtual void OnDestroy() {}

    Scene& GetScene() const { return *scene_; }
    Engine& GetEngine() const;
    /// The routines of the object's scene: they stop when the scene goes.
    Scheduler& Routines() const;

    bool Enabled() const { return enabled_; }
    /// A disabled object gets no Update or FixedUpdate.
    void SetEnabled(bool on) { enabled_ = on; }
    bool Started() const { return started_; }
    bool Destroyed() const { return destroyed_; }

private:
    friend class Scene;
    friend class Engine;
    Scene* scene_ = nullptr;
    uint64_t order_ = 0;
    bool enabled_ = true;
    bool started_ = false;
    bool destroyed_ = false;
};

}  // namespace lumen
