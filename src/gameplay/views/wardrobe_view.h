// The wardrobe's screen: the background and music, the player's character in a hero view of its
// own shifted to the middle, and the controls: four category buttons with their highlights,
// two arrows, the item's name, a panel of hair colours, and the save and back buttons.
#pragma once

// [SECTION] elements  [SECTION] what the model tells it

#include <memory>
#include <string>
#include <vector>

#include "gameplay/views/audio_view.h"
#include "gameplay/views/background_view.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/hero_view.h"
#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/audio_mixer.h"
#include "platform/ui/button.h"
#include "platform/ui/text_element.h"
#include "state/character.h"

namespace lumen {

class WardrobeView {
public:
    static constexpr int32_t kCategories = 4;

    /// Builds the screen under `parent`; one colour button per name of `colours`, in order.
    WardrobeView(const ViewContext& context, Element& parent, AudioOutput& soundOutput, AudioOutput& musicOutput,
                 const std::vector<std::string>& colours);

    // [SECTION] elements

    std::unique_ptr<AudioView> audioView;
    std::unique_ptr<BackgroundView> backgroundView;
    std::unique_ptr<HeroView> leftHeroView;
    std::unique_ptr<BlackFadeView> blackFadeView;
    Element* wardrobeUiView = nullptr;
    Button* leftArrow = nullptr;
    Button* rightArrow = nullptr;
    /// The category buttons, and the highlight of each, in category order.
    std::vector<Button*> categorySelectors;
    std::vector<Element*> categoryButtons;
    TextElement* showText = nullptr;
    Element* colourPanel = nullptr;
    /// One colour button per supported colour, and the selection highlight of each.
    std::vector<Button*> supportedColours;
    std::vector<Element*> colourButtons;
    Button* saveStateButton = nullptr;
    Button* restoreButton = nullptr;
    /// Over the controls and under the fade: the in-story menu and the button that opens it.
    /// Shown with the controls.
    Element* storyMenuLayer = nullptr;
    Button* menuButton = nullptr;

    // [SECTION] what the model tells it

    /// The controls hidden, the music switched, the background switched behind a black fade,
    /// the character in; then the controls shown and the picture shifted to the middle.
    Routine WardrobeStart(std::string background, std::string music, Character hero);
    /// The save button can be pressed exactly when the look differs from the saved one.
    void SetIsDirtyFlag(bool isDirty);
    /// The item's name (localized, "Ничего" when empty, first letter upper case) and the look.
    void UpdateHero(const Character& hero, const std::string& showName);
    void ShowColourPanel(bool set, const std::vector<bool>& setData);
    void ShowArrows(bool set);
    void UpdateColourButtons(int32_t currentButton);
    void UpdateCategoryIcon(int32_t currentCategory);

private:
    ViewContext context_;
};

/// The text with its first letter in upper case (any alphabet).
std::string UpperFirstLetter(const std::string& text);

}  // namespace lumen
