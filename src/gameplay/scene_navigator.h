// Scene changes as the story scene asks for them. A load replaces the current scene after the
// frame in which it is asked for, so the caller's objects are still alive when it returns.
#pragma once

#include <string>

namespace lumen {

class ISceneNavigator {
public:
    virtual ~ISceneNavigator() = default;
    /// The name of the scene now open.
    virtual std::string ActiveSceneName() const = 0;
    /// Loads a scene by name or address in place of the current one.
    virtual void LoadScene(const std::string& nameOrAddress) = 0;
};

}  // namespace lumen
