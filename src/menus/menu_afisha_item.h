// One story card of the menu, large (in the carousel) or small (in the list). Pressing it
// opens the story's panel, unless the story has a pass and no first episode has been finished
// anywhere yet, which only explains the lock. Refreshed every frame: the episode the player is
// at, the badge, the liked mark and the lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menus/menu_popup.h"
#include "platform/ui/scene_object.h"
#include "state/menu_data.h"

namespace lumen {

class MenuAssets;
class StoryPanel;

class MenuAfishaItem : public SceneObject {
public:
    enum class Size { Large, Small };
    static constexpr float kLargeWidth = 640.0f;
    static constexpr float kLargeHeight = 900.0f;

    /// Builds the card (its button is `root`) under `parent` for the story `storyTag`.
    MenuAfishaItem(Element& parent, Captions& captions, Size size, std::string storyTag, StoryPanel* panel,
                   MenuPopup* lockInfoPanel, MenuAssets* assets);

    void Update(const FrameTime& time) override;

    /// Connects the card and its story panel to the story.
    void Init(const StoryData& dataToConnect);
    void OnPress();
    /// The card refresh; failures go to the exception screen.
    void Refresh();
    bool HasStory() const { return connected_; }

    StoryPanel* fullScreenPanelView = nullptr;
    StoryData connectedStoryData;
    Button* root = nullptr;
    TextElement* storyName = nullptr;
    TextElement* episodeName = nullptr;
    TextElement* episodeNumber = nullptr;
    TextElement* episodeDescription = nullptr;
    TextElement* genre = nullptr;
    TextElement* statusText = nullptr;
    Element* statusBadge = nullptr;
    TextElement* likedStatus = nullptr;
    Button* etude_info_button = nullptr;
    Element* etude_lock_panel = nullptr;
    MenuPopup* etude_lock_info_panel = nullptr;
    std::vector<ImageElement*> coverSeasons;
    ImageElement* cover = nullptr;
    ImageElement* FadeScreen = nullptr;
    std::string StoryTag;
    /// The picture behind the carousel while this card is focused (none until it arrives).
    SpritePtr PreviewImage;
    Size size;

private:
    bool connected_ = false;
    MenuAssets* assets_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
