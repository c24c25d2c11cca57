// "Menu" until the menus are built: the first story of the menu data played from its selected
// slot. Coming from start-up it presses play at once; coming back from the story it shows a
// small card (the story, the episode that plays next, the coins and tickets, a play button).
// Play does what the story panel's play does: a ticket spent through the game server for an
// episode past the first unless the story's pass is owned, the slot's snapshot entered, the
// story's scene loaded behind the loading screen.
#pragma once

#include <memory>
#include <string>

#include "platform/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/scene_object.h"
#include "platform/ui/text_element.h"
#include "startup/loading_provider.h"

namespace lumen {

class LumenProgram;
struct StoryData;
struct StoryEpisodeData;

class MenuStandIn : public SceneObject, public ILoadingProvider {
public:
    /// Seconds the loading screen shows before the story scene is loaded.
    static constexpr double kSceneLoadDelay = 0.5;

    MenuStandIn(Scene& scene, LumenProgram& program);

    void Start() override;
    void Update(const FrameTime& time) override;
    void OnDestroy() override;

    /// The play button.
    void Play();

    float loadingProgress() override { return 0.0f; }
    std::string loadingStatus() override;

    TextElement* title = nullptr;
    TextElement* episodeText = nullptr;
    TextElement* messageText = nullptr;
    TextElement* currencyText = nullptr;
    Button* playButton = nullptr;
    TextElement* playLabel = nullptr;

private:
    const StoryData* Story() const;
    /// The episode play would start: the snapshot's, or the next one once it has ended; none
    /// when the story is complete.
    const StoryEpisodeData* EpisodeToPlay(bool& complete) const;
    void StartGameScene();
    Routine LoadAfterDelay();
    Routine PlayWhenStartupEnds();
    void ShowMessage(const std::string& key);

    LumenProgram& program_;
    bool loading_ = false;
    bool ticketPending_ = false;
    std::string sceneToLoad_;
    std::string storyTag_;
    /// Request callbacks that arrive after the scene went find this gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// Adds "Menu" to the scene registry; `program` must outlive the registration.
void RegisterMenuStandIn(LumenProgram& program);

}  // namespace lumen
