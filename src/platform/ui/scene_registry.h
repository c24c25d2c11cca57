// Scene factories by name: the program registers its scenes ("ui-demo", the start-up scene,
// the menu, story scenes, mini-games) and the scene manager builds them by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumen {

class Scene;

/// Builds a scene's objects and elements into a fresh scene.
using SceneFactory = std::function<void(Scene&)>;

/// Adds or replaces the factory of a name (process-wide).
void RegisterScene(std::string name, SceneFactory factory);
void UnregisterScene(const std::string& name);
bool IsSceneRegistered(const std::string& name);
/// The factory of that name; empty when there is none.
SceneFactory FindSceneFactory(const std::string& name);
std::vector<std::string> RegisteredScenes();

}  // namespace lumen
