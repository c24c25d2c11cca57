/*
 * Owns a scene's objects, canvas and scheduler, and controls the order in which they end.
 * Destroying an object has two stages: Destroy marks it and runs its hook, and FreeDestroyed
 * releases the memory later, so pointers gathered by CollectObjects stay valid in between.
 */
#include "platform/ui/scene.h"

#include <algorithm>

#include "platform/ui/engine.h"

namespace lumen {

Engine& SceneObject::GetEngine() const { return scene_->GetEngine(); }
Scheduler& SceneObject::Routines() const { return scene_->Routines(); }

Scene::Scene(Engine& engine, std::string name, SceneParameters parameters)
    : engine_(engine), name_(std::move(name)), parameters_(std::move(parameters)) {
    canvas_ = std::make_shared<Canvas>(name_, engine.ReferenceSize(), engine.Fit());
    canvas_->SetScreenSize(engine.ScreenWidth(), engine.ScreenHeight());
    scheduler_ = std::make_unique<Scheduler>(engine.Loop());
}

Scene::~Scene() {
    // Runs the remaining OnDestroy hooks while the objects, scheduler and canvas still exist; does
    // nothing if Shutdown already ran.
    Shutdown();
    // Routines first (their locals may point at objects), then the objects, newest first.
    scheduler_.reset();
    while (!objects_.empty()) objects_.pop_back();
    canvas_.reset();
}

std::string Scene::Parameter(const std::string& key, const std::string& fallback) const {
    auto it = parameters_.find(key);
    return it == parameters_.end() ? fallback : it->second;
}

SceneObject& Scene::Adopt(std::unique_ptr<SceneObject> object) {
    SceneObject& ref = *object;
    ref.scene_ = this;
    ref.order_ = engine_.NextObjectOrder();
    objects_.push_back(std::move(object));
    return ref;
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    // Marked before the hook runs, so a hook that destroys its own object again returns at once.
    object.destroyed_ = true;
    object.OnDestroy();
}

void Scene::MoveTo(SceneObject& object, Scene& other) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& o) { return o.get() == &object; });
    if (it == objects_.end() || &other == this) return;
    // Ownership is taken out before the erase, which would otherwise free the object. No OnDestroy
    // runs, and routines already started stay on the old scene's scheduler.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    objects_.erase(it);
    owned->scene_ = &other;
    other.objects_.push_back(std::move(owned));
    // Keep the other scene's list in creation order.
    std::stable_sort(other.objects_.begin(), other.objects_.end(),
                     [](const auto& a, const auto& b) { return a->order_ < b->order_; });
}

size_t Scene::ObjectCount() const {
    return size_t(std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o->destroyed_; }));
}

void Scene::CollectObjects(std::vector<SceneObject*>& out) const {
    for (const auto& o : objects_) {
        if (!o->destroyed_) out.push_back(o.get());
    }
}

void Scene::FreeDestroyed() {
    std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
}

void Scene::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Routines stop before the hooks run, but the scheduler itself remains, so a hook can still
    // reach it through Routines().
    if (scheduler_) scheduler_->StopAll();
    // The walk holds an iterator into objects_, so hooks must not add or move objects of this
    // scene.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        if (!(*it)->destroyed_) {
            (*it)->destroyed_ = true;
            (*it)->OnDestroy();
        }
    }
}

}  // namespace lumen
