/*
 * Builds the sliding panel of the in-story menu and computes the texts it shows. Each time the
 * mover fires _showEvent, OnInteraction asks the model for fresh statistics and a fresh
 * percentage. The sound state travels the other way: the model raises OnSoundChanged and the view
 * swaps its icon. The model knows no widgets and reaches the game through the functions in
 * Dependencies, where an unset one means a default value or no action. The view keeps a reference
 * to the model, so the model must outlive it.
 */
#include "gameplay/views/story_menu_view.h"

#include <cstdlib>

#include "platform/debug_log.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"
#include "startup/program_texts.h"
#include "state/menu_data.h"
#include "story/story_frame.h"

namespace lumen {
namespace {

constexpr float kPanelHeight = 560.0f;

// Folds A to Z only; bytes of other alphabets pass through unchanged and so must match exactly.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

/// A small speaker, with waves when `on` and a cross when off.
SpritePtr SpeakerSprite(bool on) {
    constexpr int kSize = 64;
    auto image = std::make_shared<Image>();
    image->width = kSize;
    image->height = kSize;
    // All four channels start at zero, so every pixel that put does not touch stays transparent.
    image->pixels.assign(size_t(kSize) * kSize * 4, 0);
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
        uint8_t* p = &image->pixels[(size_t(y) * kSize + size_t(x)) * 4];
        p[0] = 244, p[1] = 236, p[2] = 222, p[3] = 255;
    };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int dy = y - kSize / 2;
            if (x >= 8 && x < 18 && dy >= -8 && dy < 8) put(x, y);             // the box
            // The cone widens by one pixel a column: at x = 18 it reaches 8 pixels above and below
            // the middle, at x = 31 it reaches 21.
            if (x >= 18 && x < 32 && std::abs(dy) <= (x - 18) + 8) put(x, y);  // the cone
            const int dx = x - 30;
            const int r2 = dx * dx + dy * dy;
            // Two half rings around (30, 32), each 3 pixels thick. Comparing squared distances
            // avoids a square root, and dx > 0 keeps the half on the cone's open side.
            if (on && dx > 0 && ((r2 >= 12 * 12 && r2 < 15 * 15) || (r2 >= 21 * 21 && r2 < 24 * 24))) put(x, y);
            // Two diagonals crossing at x = 50: each accepts an offset of -1, 0 or 1, and the
            // limit on dy ends the arms 9 pixels from the middle.
            if (!on && x >= 40 && x < 60 && (std::abs((x - 50) - dy) < 2 || std::abs((x - 50) + dy) < 2) &&
                std::abs(dy) < 10) {
                put(x, y);
            }
        }
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->image = image;
    sprite->width = kSize;
    sprite->height = kSize;
    return sprite;
}

// The position is measured from the parent's top centre, with negative y going down. The caption
// element is handed back only when the caller passes a place for it.
Button& MenuButton(Element& parent, const char* name, const std::string& label, Vec2 position, Vec2 size,
                   TextElement** caption = nullptr) {
    auto& button = parent.Add<Button>();
    button.SetName(name);
    button.Place({0.5f, 1.0f}, position, size);
    button.SetColor(Color::FromRgba8(74, 60, 108, 255));
    auto& text = button.Add<TextElement>(label, 42.0f);
    text.SetName("caption");
    text.Stretch(8.0f);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(Color::FromRgba8(244, 236, 222, 255));
    if (caption) *caption = &text;
    return button;
}

}  // namespace

// [SECTION] the model

StoryMenuViewModel::StoryMenuViewModel(Dependencies dependencies) : d_(std::move(dependencies)) {}

// Without a soundSetting function the sound counts as on.
void StoryMenuViewModel::Initialize() { OnSoundChanged.Raise(d_.soundSetting ? d_.soundSetting() : true); }

// Names are compared without regard to ASCII case, but the sprite tag keeps the statistic's own
// spelling. With variables love = 3 and then LOVE = 5, the statistic Love shows 5; a statistic
// with no matching variable shows 0. Without variables or a story the text is empty.
std::string StoryMenuViewModel::GetStatsText() const {
    const GameVariableList* variables = d_.variables ? d_.variables() : nullptr;
    const StoryData* story = d_.story ? d_.story() : nullptr;
    if (!variables || !story) return {};
    std::string text;
    for (const specialStatData& stat : story->StoryStats) {
        const std::string wanted = Lower(stat.variableName);
        int32_t value = 0;
        for (const auto& variable : *variables) {
            if (variable && Lower(variable->name) == wanted) value = variable->value;  // the last one wins
        }
        text += "<sprite name=" + stat.variableName + "> " + std::to_string(value) + "   ";
    }
    return text;
}

// The current frame's index as a share of the list, with the fraction cut off: index 3 of 8 is
// 37.5 and shows as 37%. A frame that is not in the index, or a missing or empty list, gives 100%.
std::string StoryMenuViewModel::GetPercentOfSeries() {
    const FrameList* frames = d_.frames ? d_.frames() : nullptr;
    // The index is built once, from the first list that is available, and kept for the model's
    // life.
    if (!lookupBuilt_ && frames) {
        for (size_t i = 0; i < frames->size(); ++i) {
            // An empty slot gets no entry but still uses up an index, and emplace keeps the first
            // position when an id occurs twice.
            if ((*frames)[i]) _indexLookup.emplace((*frames)[i]->id, i);
        }
        lookupBuilt_ = true;
    }
    const int32_t current = d_.currentFrameId ? d_.currentFrameId() : -1;
    auto it = _indexLookup.find(current);
    if (it == _indexLookup.end() || !frames || frames->empty()) return "100%";
    const float percent = float(it->second) * 100.0f / float(frames->size());
    return std::to_string(int32_t(percent)) + "%";
}

// Both setters run before the event, so listeners hear of the change after it has been passed on.
void StoryMenuViewModel::SoundSwitch() {
    const bool on = !(d_.soundSetting ? d_.soundSetting() : true);
    if (d_.setSoundAndMusic) d_.setSoundAndMusic(on);
    if (d_.setMusicSetting) d_.setMusicSetting(on);
    OnSoundChanged.Raise(on);
}

void StoryMenuViewModel::ClickExit() {
    if (d_.exitToMenu) d_.exitToMenu();
}

void StoryMenuViewModel::ClickRestart() { DebugLog::Info("ClickRestart"); }

void StoryMenuViewModel::ClickDress() { DebugLog::Info("ClickChangeDress"); }

// [SECTION] the view

StoryMenuView::StoryMenuView(const ViewContext& context, Element& parent, StoryMenuViewModel& model)
    : viewModel(model) {
    _soundOnSprite = SpeakerSprite(true);
    _soundOffSprite = SpeakerSprite(false);

    // A button so that a touch anywhere on it counts as an interaction; it keeps its colour.
    auto& plate = parent.Add<Button>();
    plate.SetColors(ButtonColors{Color::White(), Color::White(), Color::White(), 0.0f});
    plate.SetName("storyMenu");
    plate.SetAnchor({0.5f, 1.0f});
    plate.SetPivot({0.5f, 1.0f});
    plate.SetSizeDelta({1080.0f, kPanelHeight});
    plate.SetColor(Color::FromRgba8(28, 22, 44, 235));  // takes the taps meant for the story below
    panel = &plate;

    auto& stats = plate.Add<TextElement>("", 48.0f);
    stats.SetName("statsText");
    stats.Place({0.5f, 1.0f}, {0.0f, -200.0f}, {1000.0f, 90.0f});
    stats.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    stats.SetColor(Color::FromRgba8(244, 236, 222, 255));
    statsText = &stats;

    auto& label = plate.Add<TextElement>(context.Text("Прогресс серии"), 40.0f);
    label.SetName("percentLabel");
    label.Place({0.5f, 1.0f}, {-120.0f, -300.0f}, {620.0f, 80.0f});
    label.SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(190, 178, 206, 255));
    percentLabel = &label;
    auto& percent = plate.Add<TextElement>("", 48.0f);
    percent.SetName("percentText");
    percent.Place({0.5f, 1.0f}, {300.0f, -300.0f}, {200.0f, 80.0f});
    percent.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    percent.SetColor(Color::FromRgba8(232, 186, 96, 255));
    percentText = &percent;

    soundButton = &MenuButton(plate, "soundButton", "", {-350.0f, -450.0f}, {200.0f, 130.0f});
    auto& icon = soundButton->Add<ImageElement>(_soundOnSprite);
    icon.SetName("soundImage");
    icon.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {96.0f, 96.0f});
    // The icon lies over the button and must let touches through to it.
    icon.SetInputTarget(false);
    soundImage = &icon;
    exitButton =
        &MenuButton(plate, "exitButton", context.Text(ProgramTexts::kToTheMenu), {0.0f, -450.0f}, {380.0f, 130.0f});
    dressButton =
        &MenuButton(plate, "storyMenuDressButton", context.Text("Гардероб"), {350.0f, -450.0f}, {280.0f, 130.0f});
    // Stays hidden until OnInteraction finds that canDress is set and answers true.
    dressButton->SetVisible(false);

    // The mover does not exist yet at this point; the listener reads it only when a tap arrives,
    // after construction.
    soundButton->AddListener([this] {
        viewModel.SoundSwitch();
        mover->OnPanelInteracted();
    });
    exitButton->AddListener([this] { viewModel.ClickExit(); });
    dressButton->AddListener([this] { viewModel.ClickDress(); });
    plate.SetVisible(false);
    mover = std::make_unique<MoveStoryMenu>(context, plate, PosStoryMenu::Up);
    plate.Pressed().Subscribe([this] { mover->OnPanelInteracted(); });
    mover->_showEvent = [this] { OnInteraction(); };

    // Subscribing comes before Initialize, because the event it raises is what gives the icon its
    // first correct state.
    soundSubscription_ = viewModel.OnSoundChanged.Subscribe([this](bool value) { SoundChanged(value); });
    viewModel.Initialize();
}

// The subscribed function captures this view, so it must not stay behind in a model that lives
// longer.
StoryMenuView::~StoryMenuView() { viewModel.OnSoundChanged.Unsubscribe(soundSubscription_); }

// Initialize comes along to pick up a sound setting that was changed elsewhere since the last
// refresh.
void StoryMenuView::OnInteraction() {
    viewModel.Initialize();
    if (statsText) statsText->SetText(viewModel.StatsText());
    if (percentText) percentText->SetText(viewModel.PercentOfSeries());
    if (dressButton) dressButton->SetVisible(canDress && canDress());
}

// OnInteraction changes these texts but not their visibility, so a hidden progress row stays
// hidden through refreshes.
void StoryMenuView::ShowProgress(bool shown) {
    if (percentLabel) percentLabel->SetVisible(shown);
    if (percentText) percentText->SetVisible(shown);
}

void StoryMenuView::SoundChanged(bool value) {
    if (soundImage) soundImage->SetSprite(value ? _soundOnSprite : _soundOffSprite);
}

}  // namespace lumen
