// The options of a choice frame on screen: up to four list slots under the line, or one
// option at a time with arrows, an item picture and coin counters for paid options.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "gameplay/views/view_context.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

/// What one option shows (decided by the choice logic).
struct ChoiceOptionState {
    std::string text;
    bool enabled = true;
    std::string statText;
    bool priced = false;
    std::string priceText;
    bool showCoins = false;
};

/// One option button.
class SingleChoiceView {
public:
    SingleChoiceView(Element& parent, std::string name, Vec2 size, float fontSize);

    Button* instance = nullptr;
    TextElement* text = nullptr;
    ImageElement* background = nullptr;
    TextElement* price = nullptr;
    TextElement* stat = nullptr;

    void Apply(const ChoiceOptionState& state, Color normal, Color priced);
};

class ChoiceView {
public:
    static constexpr size_t kListSlots = 4;
    /// A press counts for an option only when it began this long after the options came on
    /// screen: a tap meant for the line before them must not take one.
    static constexpr double kPressSettleSeconds = 0.25;

    ChoiceView(const ViewContext& context, Element& parent);

    std::vector<SingleChoiceView> singleChoicesObjects;
    Element* multipleChoice = nullptr;
    std::unique_ptr<SingleChoiceView> multipleChoiceButton;
    TextElement* multipleChoiceText = nullptr;
    Button* multipleArrowLeft = nullptr;
    Button* multipleArrowRight = nullptr;
    Element* itemHolder = nullptr;
    ImageElement* itemImage = nullptr;
    Color normalChoiceTexture = Color::FromRgba8(244, 236, 222, 255);
    Color pricedChoiceTexture = Color::FromRgba8(255, 214, 120, 255);
    TextElement* coinsSingleChoice = nullptr;
    TextElement* coinsMultiChoice = nullptr;

    /// Shows or hides every list slot, the one-at-a-time panel, the item holder and the coins.
    void SetPanel(bool state);
    /// The options in the list slots of the same positions (extra slots stay hidden).
    void ShowSingleChoices(const std::vector<ChoiceOptionState>& choices, int32_t coins);
    /// The option in the one-at-a-time panel with the question; arrows only for several options.
    void ShowMultipleChoices(const ChoiceOptionState& currentChoice, const std::string& choiceLine, int32_t choiceCount,
                             ImagePtr itemTexture, int32_t coins);
    /// The panel's switch trigger (brings the panel back to its resting size).
    void TriggerShowHideMultiChoice();

    /// The options of a frame came on screen now (a switch of the one-at-a-time view is not a
    /// new appearance).
    void OptionsAppeared();
    /// Whether the press ending on `button` (an option or an arrow) began once the options had
    /// settled. A click without a press (the timer, a script calling the button) counts.
    bool PressCounts(const Button& button);
    /// When presses on the options begin to count (unscaled seconds).
    double SettledAt() const { return settledAt_; }

    static std::string CoinsText(int32_t coins);

private:
    double Now() const;
    void WatchPresses(Button& button);

    ViewContext context_;
    Element* root_ = nullptr;
    double settledAt_ = 0.0;
    /// When the press now held on each option button began (unscaled seconds).
    std::map<const Button*, double> pressBegan_;
};

}  // namespace lumen
