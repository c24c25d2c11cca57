/*
 * Builds the wardrobe's elements once, in drawing order, and afterwards changes only their
 * visibility, text, pictures and whether they can be pressed. The constructor keeps plain pointers
 * to the elements that the other methods need, and attaches no listeners: the owner does that
 * through the public button pointers. The controls stay hidden until WardrobeStart has brought in
 * the background and the character. The update methods can be called in any order; they rely on
 * each highlight list having the same order as its button list.
 */
#include "gameplay/views/wardrobe_view.h"

#include <map>

#include "gameplay/views/panel_button.h"
#include "platform/utf8.h"
#include "startup/program_texts.h"
#include "story/unicode_tables.h"

namespace lumen {
namespace {

const Color kHighlightColour = Color::FromRgba8(246, 196, 92, 255);

// Swatches of the hair colours the wardrobe knows by name; any other colour gets a neutral one.
Color SwatchOf(const std::string& colour) {
    // Built on the first call and kept for later ones. Names must match exactly, so "Black" gets
    // the neutral swatch just as an unlisted name does.
    static const std::map<std::string, Color> swatches = {
        {"black", Color::FromRgba8(30, 26, 28, 255)},     {"brown", Color::FromRgba8(96, 60, 36, 255)},
        {"chestnut", Color::FromRgba8(120, 64, 38, 255)}, {"golden", Color::FromRgba8(226, 180, 92, 255)},
        {"blonde", Color::FromRgba8(236, 212, 150, 255)}, {"red", Color::FromRgba8(176, 66, 40, 255)},
        {"grey", Color::FromRgba8(160, 160, 166, 255)},   {"white", Color::FromRgba8(236, 236, 240, 255)},
    };
    auto it = swatches.find(colour);
    return it == swatches.end() ? Color::FromRgba8(140, 120, 150, 255) : it->second;
}

// A bar under a button while it is the one chosen.
Element& Highlight(Element& parent) {
    // The bar hangs from the button's lower edge: the anchors stretch it over the full width, and
    // the top pivot with the offset of -8 leaves a gap of 8 above its height of 12. It starts
    // hidden until an update method picks it.
    auto& bar = parent.Add<ImageElement>();
    bar.SetName("highlight");
    bar.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    bar.SetPivot({0.5f, 1.0f});
    bar.SetAnchoredPosition({0.0f, -8.0f});
    bar.SetSizeDelta({0.0f, 12.0f});
    bar.SetColor(kHighlightColour);
    bar.SetInputTarget(false);
    bar.SetVisible(false);
    return bar;
}

}  // namespace

// Decodes the first UTF-8 character, swaps it for its capital and keeps the remaining bytes. Text
// that is empty, begins with a stray continuation byte, is cut short or has a wrong continuation
// byte comes back unchanged. For "я" (D1 8F) the length is 2, 0xD1 & 0x1F gives 0x11, and
// appending the six bits 0x0F gives 0x44F, whose capital is 0x42F, "Я".
std::string UpperFirstLetter(const std::string& text) {
    if (text.empty()) return text;
    // Plain char may be signed; a byte such as 0xD1 would then be negative and pass for ASCII in
    // the test below.
    const auto c = static_cast<unsigned char>(text[0]);
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > text.size()) return text;
    // The shifted mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four.
    uint32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto cc = static_cast<unsigned char>(text[k]);
        if ((cc & 0xC0) != 0x80) return text;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The capital is encoded afresh because it may take a different number of bytes than the small
    // letter; the rest is cut by the old length.
    std::string out;
    AppendUtf8(out, UnicodeUpper(cp));
    return out + text.substr(length);
}

WardrobeView::WardrobeView(const ViewContext& context, Element& parent, AudioOutput& soundOutput,
                           AudioOutput& musicOutput, const std::vector<std::string>& colours)
    : context_(context) {
    // Later siblings lie over earlier ones, so the order of the Add calls sets the layers: stage,
    // controls, menu layer, fade. Moving a block changes what covers what.
    auto& stage = parent.Add<Element>("WardrobeStage");
    stage.Stretch();
    backgroundView = std::make_unique<BackgroundView>(context, stage);
    auto& heroes = stage.Add<Element>("Heroes");
    heroes.Stretch();
    leftHeroView = std::make_unique<HeroView>(context, heroes, "leftHero");
    // As the story's left place, shifted by the same offset to the middle of the screen, and
    // higher, above the controls.
    leftHeroView->inPoint = {330.0f, 430.0f};
    leftHeroView->outPoint = {-520.0f, 430.0f};
    leftHeroView->MiddleAnchorPosition = {210.0f, 0.0f};
    leftHeroView->PlaceOut();
    for (ImageElement* layer : leftHeroView->Layers()) layer->SetInputTarget(false);

    auto& ui = parent.Add<Element>("wardrobeUiView");
    ui.Stretch();
    ui.SetVisible(false);
    wardrobeUiView = &ui;

    leftArrow = &PanelButton(ui, "leftArrow", {0.0f, 0.5f}, {30.0f, 40.0f}, {130.0f, 180.0f});
    CentredLabel(*leftArrow, "<", 96.0f);
    rightArrow = &PanelButton(ui, "rightArrow", {1.0f, 0.5f}, {-30.0f, 40.0f}, {130.0f, 180.0f});
    CentredLabel(*rightArrow, ">", 96.0f);

    const char* categoryNames[kCategories] = {"Внешность", "Причёска", "Одежда", "Украшения"};
    const float width = 252.0f, gap = 8.0f;
    // Centre of the first button, so that the row is centred on the screen: 4 * 252 + 3 * 8 = 1032
    // wide, hence -516 + 126 = -390, and the others follow at -130, 130 and 390.
    const float left = -(kCategories * width + (kCategories - 1) * gap) / 2.0f + width / 2.0f;
    for (int32_t i = 0; i < kCategories; ++i) {
        auto& button = PanelButton(ui, "category" + std::to_string(i), {0.5f, 0.0f},
                                   {left + float(i) * (width + gap), 60.0f}, {width, 120.0f});
        button.SetPivot({0.5f, 0.0f});
        // Despite its name, categoryButtons holds the highlight bars, while categorySelectors
        // holds the buttons. Both grow in the same pass, so one index fits both; the colour lists
        // below pair up likewise.
        categoryButtons.push_back(&Highlight(button));
        CentredLabel(button, context_.Text(categoryNames[i]), 34.0f).SetAutoSize(24.0f);
        categorySelectors.push_back(&button);
    }

    auto& name = ui.Add<ImageElement>();
    name.SetName("showTextPanel");
    name.Place({0.5f, 0.0f}, {0.0f, 210.0f}, {760.0f, 110.0f});
    name.SetPivot({0.5f, 0.0f});
    name.SetColor(PanelColour());
    name.SetInputTarget(false);
    showText = &CentredLabel(name, "", 50.0f);
    showText->SetName("showText");

    auto& panel = ui.Add<Element>("colourPanel");
    panel.Place({0.5f, 0.0f}, {0.0f, 350.0f}, {760.0f, 110.0f});
    panel.SetPivot({0.5f, 0.0f});
    panel.SetVisible(false);
    colourPanel = &panel;
    const float swatch = 96.0f, swatchGap = 28.0f;
    // The same centring for a row of any length: six colours take 6 * 96 + 5 * 28 = 716 of the
    // panel's 760, with centres from -310 to 310 in steps of 124.
    const float first =
        -(float(colours.size()) * swatch + float(colours.size() - 1) * swatchGap) / 2.0f + swatch / 2.0f;
    for (size_t i = 0; i < colours.size(); ++i) {
        auto& button = PanelButton(panel, "colour_" + colours[i], {0.5f, 0.5f},
                                   {first + float(i) * (swatch + swatchGap), 0.0f}, {swatch, swatch});
        button.SetPivot({0.5f, 0.5f});
        button.SetColor(SwatchOf(colours[i]));
        colourButtons.push_back(&Highlight(button));
        supportedColours.push_back(&button);
    }

    saveStateButton = &PanelButton(ui, "saveStateButton", {1.0f, 1.0f}, {-30.0f, -30.0f}, {300.0f, 120.0f});
    CentredLabel(*saveStateButton, context_.Text("Сохранить"), 42.0f);
    restoreButton = &PanelButton(ui, "restoreButton", {0.0f, 1.0f}, {30.0f, -30.0f}, {300.0f, 120.0f});
    CentredLabel(*restoreButton, context_.Text("Назад"), 42.0f);

    auto& menuLayer = parent.Add<Element>("storyMenuLayer");
    menuLayer.Stretch();
    menuLayer.SetVisible(false);
    storyMenuLayer = &menuLayer;
    // Between "Back" and "Save"; the scene puts the menu under it, so it closes the menu too.
    menuButton = &PanelButton(menuLayer, "menuButton", {0.5f, 1.0f}, {0.0f, -30.0f}, {260.0f, 120.0f});
    CentredLabel(*menuButton, context_.Text(ProgramTexts::kMenuButton), 42.0f);

    audioView = std::make_unique<AudioView>(context, soundOutput, musicOutput);
    blackFadeView = std::make_unique<BlackFadeView>(context, parent);
    // The fade lies over everything, so as an input target it could catch the presses meant for
    // the buttons beneath it.
    blackFadeView->blackFade->SetInputTarget(false);
    backgroundView->backGround->SetInputTarget(false);
}

// The parameters are taken by value because the routine is suspended between steps: references to
// the caller's objects could be dangling by the time it resumes. The view itself must outlive the
// routine.
Routine WardrobeView::WardrobeStart(std::string background, std::string music, Character hero) {
    wardrobeUiView->SetVisible(false);
    storyMenuLayer->SetVisible(false);
    audioView->TryPlayMusic(music);
    BackgroundView* stage = backgroundView.get();
    {
        // The switch is handed to the fade to run, not called here. The lambda has its own copy of
        // the name but a plain pointer to the background view.
        Routine fade =
            blackFadeView->ActionThroughFade([stage, background] { stage->SwitchBackground(background); }, 0.3);
        co_await std::move(fade);
    }
    // The look is set before the move, so the character comes in already dressed.
    leftHeroView->UpdateChar(&hero);
    {
        Routine enter = leftHeroView->MoveCharIn();
        co_await std::move(enter);
    }
    wardrobeUiView->SetVisible(true);
    storyMenuLayer->SetVisible(true);
    leftHeroView->SetLayerShift(true);
}

void WardrobeView::SetIsDirtyFlag(bool isDirty) { saveStateButton->SetInteractable(isDirty); }

void WardrobeView::UpdateHero(const Character& hero, const std::string& showName) {
    // The test is on the key, before translation, and the capital is made after it, since the
    // translated text is what the player reads.
    const std::string text = showName.empty() ? context_.Text("Ничего") : context_.Text(showName);
    showText->SetText(UpperFirstLetter(text));
    leftHeroView->UpdateChar(&hero);
}

// Buttons beyond the end of setData are hidden: with six buttons and four flags, the last two
// disappear whatever the flags say.
void WardrobeView::ShowColourPanel(bool set, const std::vector<bool>& setData) {
    colourPanel->SetVisible(set);
    for (size_t i = 0; i < supportedColours.size(); ++i) {
        supportedColours[i]->SetVisible(i < setData.size() && setData[i]);
    }
}

void WardrobeView::ShowArrows(bool set) {
    leftArrow->SetVisible(set);
    rightArrow->SetVisible(set);
}

// Shows one highlight and hides the others; an index outside the list, such as -1, leaves no
// colour marked.
void WardrobeView::UpdateColourButtons(int32_t currentButton) {
    for (size_t i = 0; i < colourButtons.size(); ++i) colourButtons[i]->SetVisible(int32_t(i) == currentButton);
}

void WardrobeView::UpdateCategoryIcon(int32_t currentCategory) {
    for (size_t i = 0; i < categoryButtons.size(); ++i) categoryButtons[i]->SetVisible(int32_t(i) == currentCategory);
}

}  // namespace lumen
