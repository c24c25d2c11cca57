/*
 * Builds the panel for the story's choices and fills it in one of two forms: a list of slots, or
 * one card with arrows to step through the options. The options arrive as finished
 * ChoiceOptionState values, and SingleChoiceView::Apply puts them on a button in both forms.
 * Beside that, the view decides which presses count: every option and arrow button notes when its
 * press began, OptionsAppeared sets the moment from which presses are taken, and PressCounts
 * compares the two. All these times come from Now.
 */
#include "gameplay/views/choice_view.h"

#include "platform/debug_log.h"

namespace lumen {
namespace {

Button& MakeArrow(Element& parent, const char* name, Vec2 anchor, const char* glyph) {
    auto& arrow = parent.Add<Button>();
    arrow.SetName(name);
    arrow.Place(anchor, {0.0f, 0.0f}, {130.0f, 130.0f});
    arrow.SetColor(Color::FromRgba8(60, 44, 90, 230));
    auto& label = arrow.Add<TextElement>(glyph, 80.0f);
    label.Stretch();
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    return arrow;
}

TextElement& MakeCoins(Element& parent, const char* name, Vec2 anchor, Vec2 position) {
    auto& coins = parent.Add<TextElement>("", 44.0f);
    coins.SetName(name);
    coins.Place(anchor, position, {360.0f, 70.0f});
    coins.SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Middle);
    coins.SetColor(Color::FromRgba8(255, 226, 150, 255));
    // Starts hidden and empty; the Show methods set its text when an option asks for the coins to
    // be seen.
    coins.SetVisible(false);
    return coins;
}

}  // namespace

// One option on one button. `instance` and `background` are the same button, so hiding it takes
// its label, price and stat along.
SingleChoiceView::SingleChoiceView(Element& parent, std::string name, Vec2 size, float fontSize) {
    auto& button = parent.Add<Button>();
    button.SetName(std::move(name));
    button.SetSizeDelta(size);
    button.SetVisible(false);
    instance = &button;
    background = &button;
    auto& label = button.Add<TextElement>("", fontSize);
    label.SetName("text");
    label.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    // The 190 kept free on the right hold the price or stat: 150 wide, 30 from the edge, which
    // leaves a gap of 10.
    label.SetOffsets({40.0f, 10.0f}, {-190.0f, -10.0f});
    label.SetWrap(true);
    label.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(40, 28, 20, 255));
    text = &label;
    auto& priceText = button.Add<TextElement>("", fontSize);
    priceText.SetName("price");
    priceText.Place({1.0f, 0.5f}, {-30.0f, 0.0f}, {150.0f, 70.0f});
    priceText.SetPivot({1.0f, 0.5f});
    priceText.SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Middle);
    priceText.SetColor(Color::FromRgba8(120, 70, 0, 255));
    price = &priceText;
    auto& statText = button.Add<TextElement>("", fontSize);
    statText.SetName("stat");
    // The same place as the price, so a state that filled both would draw one text over the other.
    statText.Place({1.0f, 0.5f}, {-30.0f, 0.0f}, {150.0f, 70.0f});
    statText.SetPivot({1.0f, 0.5f});
    statText.SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Middle);
    statText.SetColor(Color::FromRgba8(60, 40, 110, 255));
    stat = &statText;
}

// Writes each part of the slot anew, so nothing of the option shown before remains. It also makes
// the slot visible.
void SingleChoiceView::Apply(const ChoiceOptionState& state, Color normal, Color priced) {
    instance->SetVisible(true);
    text->SetText(state.text);
    instance->SetInteractable(state.enabled);
    stat->SetText(state.statText);
    background->SetColor(state.priced ? priced : normal);
    // No price means no coin icon either; a price of "12" becomes "<sprite name=coins>12".
    price->SetText(state.priceText.empty() ? std::string() : "<sprite name=coins>" + state.priceText);
}

ChoiceView::ChoiceView(const ViewContext& context, Element& parent) : context_(context) {
    auto& root = parent.Add<Element>("ChoiceView");
    root.Stretch();
    root_ = &root;

    auto& list = root.Add<Element>("singleChoices");
    list.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    list.SetPivot({0.5f, 0.0f});
    list.SetOffsets({60.0f, 540.0f}, {-60.0f, 1220.0f});
    for (size_t i = 0; i < kListSlots; ++i) {
        singleChoicesObjects.emplace_back(list, "choice" + std::to_string(i), Vec2{0.0f, 150.0f}, 42.0f);
        Button& slot = *singleChoicesObjects.back().instance;
        // Bottom-up from the dialogue panel: option 0 is the top one.
        slot.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
        slot.SetPivot({0.5f, 0.0f});
        // Rows are 170 apart, 150 of slot and 20 of gap, with the last slot at 0. With four slots
        // option 0 would sit at 510.
        slot.SetAnchoredPosition({0.0f, float(kListSlots - 1 - i) * 170.0f});
    }
    coinsSingleChoice = &MakeCoins(root, "coinsSingleChoice", {1.0f, 0.0f}, {-230.0f, 1260.0f});

    auto& multi = root.Add<ImageElement>();
    multi.SetName("multipleChoice");
    multi.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    multi.SetPivot({0.5f, 0.0f});
    multi.SetOffsets({60.0f, 60.0f}, {-60.0f, 700.0f});
    multi.SetColor(Color::FromRgba8(20, 16, 34, 230));
    multi.SetVisible(false);
    multipleChoice = &multi;
    // The size is zero because the anchors and offsets set below stretch the card to its parent.
    multipleChoiceButton = std::make_unique<SingleChoiceView>(multi, "multipleChoiceButton", Vec2{0.0f, 0.0f}, 44.0f);
    Button& card = *multipleChoiceButton->instance;
    card.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    card.SetOffsets({170.0f, 40.0f}, {-170.0f, -40.0f});
    // On this card the button's own label is moved to the top as the heading; the option's text
    // gets an element of its own below it.
    multipleChoiceButton->text->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    multipleChoiceButton->text->SetPivot({0.5f, 1.0f});
    multipleChoiceButton->text->SetOffsets({30.0f, -190.0f}, {-30.0f, -20.0f});
    multipleChoiceButton->text->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    auto& optionText = card.Add<TextElement>("", 50.0f);
    optionText.SetName("multipleChoiceText");
    optionText.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    optionText.SetOffsets({30.0f, 90.0f}, {-30.0f, -200.0f});
    optionText.SetWrap(true);
    optionText.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    optionText.SetColor(Color::FromRgba8(40, 28, 20, 255));
    multipleChoiceText = &optionText;
    multipleArrowLeft = &MakeArrow(multi, "multipleArrowLeft", {0.0f, 0.5f}, "‹");
    multipleArrowLeft->SetPivot({0.0f, 0.5f});
    multipleArrowLeft->SetAnchoredPosition({20.0f, 0.0f});
    multipleArrowRight = &MakeArrow(multi, "multipleArrowRight", {1.0f, 0.5f}, "›");
    multipleArrowRight->SetPivot({1.0f, 0.5f});
    multipleArrowRight->SetAnchoredPosition({-20.0f, 0.0f});
    coinsMultiChoice = &MakeCoins(root, "coinsMultiChoice", {1.0f, 0.0f}, {-230.0f, 740.0f});

    auto& holder = root.Add<ImageElement>();
    holder.SetName("itemHolder");
    holder.Place({0.5f, 0.0f}, {0.0f, 1040.0f}, {520.0f, 520.0f});
    holder.SetColor(Color::FromRgba8(250, 244, 230, 230));
    holder.SetVisible(false);
    itemHolder = &holder;
    auto& item = holder.Add<ImageElement>();
    item.SetName("itemImage");
    item.Stretch(30.0f);
    item.SetPreserveAspect(true);
    itemImage = &item;

    // The arrows are watched like the options, so PressCounts can judge them by the same rule.
    for (SingleChoiceView& slot : singleChoicesObjects) WatchPresses(*slot.instance);
    WatchPresses(*multipleChoiceButton->instance);
    WatchPresses(*multipleArrowLeft);
    WatchPresses(*multipleArrowRight);
}

// Unscaled time, so a change of the game's time scale does not stretch or shorten the settling
// time.
double ChoiceView::Now() const { return context_.clock ? context_.clock->unscaledTime() : 0.0; }

void ChoiceView::WatchPresses(Button& button) {
    // The address serves only as the key of the map. A new press on the same button overwrites the
    // time of the one before.
    const Button* key = &button;
    button.Pressed().Subscribe([this, key] { pressBegan_[key] = Now(); });
}

// To be called when options come up: presses that begin during the next kPressSettleSeconds are
// refused, such as a tap still meant for the dialogue.
void ChoiceView::OptionsAppeared() { settledAt_ = Now() + kPressSettleSeconds; }

// Judges a press by when it began, not by when it ended. If the options settle at 12.0, a press
// begun at 11.9 is refused even if it is released at 12.3, and one begun at 12.0 is taken. The
// noted time is used up by the call, so ask once for each press.
bool ChoiceView::PressCounts(const Button& button) {
    auto it = pressBegan_.find(&button);
    // With no press noted for the button there is nothing to hold against it, so it counts.
    if (it == pressBegan_.end()) return true;
    const double began = it->second;
    pressBegan_.erase(it);
    if (began >= settledAt_) return true;
    DebugLog::Info("Choice: a press that began before the options settled is not taken");
    return false;
}

std::string ChoiceView::CoinsText(int32_t coins) { return "<sprite name=coins> " + std::to_string(coins); }

// Switches the parts of both forms together; the Show methods then set up the one that is needed.
void ChoiceView::SetPanel(bool state) {
    for (SingleChoiceView& slot : singleChoicesObjects) slot.instance->SetVisible(state);
    multipleChoice->SetVisible(state);
    itemHolder->SetVisible(state);
    coinsSingleChoice->SetVisible(state);
    coinsMultiChoice->SetVisible(state);
}

void ChoiceView::ShowSingleChoices(const std::vector<ChoiceOptionState>& choices, int32_t coins) {
    for (size_t i = 0; i < singleChoicesObjects.size(); ++i) {
        // Slots without a choice are hidden, and choices beyond the last slot are not shown.
        if (i < choices.size()) {
            singleChoicesObjects[i].Apply(choices[i], normalChoiceTexture, pricedChoiceTexture);
            // One option that asks for the coins is enough. This method only turns the counter on;
            // SetPanel(false) takes it away.
            if (choices[i].showCoins) {
                coinsSingleChoice->SetVisible(true);
                coinsSingleChoice->SetText(CoinsText(coins));
            }
        } else {
            singleChoicesObjects[i].instance->SetVisible(false);
        }
    }
}

void ChoiceView::ShowMultipleChoices(const ChoiceOptionState& currentChoice, const std::string& choiceLine,
                                     int32_t choiceCount, ImagePtr itemTexture, int32_t coins) {
    multipleChoice->SetVisible(true);
    multipleChoiceButton->Apply(currentChoice, normalChoiceTexture, pricedChoiceTexture);
    // Must follow Apply, which has just put the option's text in this label. The heading replaces
    // it, and the option's text goes to multipleChoiceText.
    multipleChoiceButton->text->SetText(context_.Text(choiceLine));
    multipleChoiceText->SetText(currentChoice.text);
    // With a single option there is nothing to step to.
    multipleArrowLeft->SetVisible(choiceCount != 1);
    multipleArrowRight->SetVisible(choiceCount != 1);
    coinsMultiChoice->SetVisible(currentChoice.showCoins);
    if (currentChoice.showCoins) coinsMultiChoice->SetText(CoinsText(coins));
    // Read before the next line moves the picture away. Without one the whole holder is hidden, so
    // an earlier item's picture is not seen.
    itemHolder->SetVisible(bool(itemTexture));
    if (itemTexture) itemImage->SetImage(std::move(itemTexture));
}

void ChoiceView::TriggerShowHideMultiChoice() { multipleChoice->SetScale(1.0f); }

}  // namespace lumen
