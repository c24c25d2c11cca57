// "Menu" of a preview: the story's name and one button per episode of the folder; a button
// plays its episode from the beginning, keeping what the episodes before it set.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/scene_object.h"

namespace lumen {

class Button;
class PreviewSession;
class Scene;

class PreviewMenu : public SceneObject {
public:
    PreviewMenu(Scene& scene, PreviewSession& session);

    /// What the episode buttons are named after ("episode_S1E1").
    std::vector<Button*> episodeButtons;

    void Play(const std::string& episode);

private:
    PreviewSession& session_;
};

}  // namespace lumen
