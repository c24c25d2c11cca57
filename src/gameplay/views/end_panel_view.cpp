/*
 * Builds the screen shown at the end of an episode and fills it on request. The constructor
 * creates all elements up front with the window hidden; the setters then change texts and
 * visibility, and Show reveals the window. Setters may run before or after Show, as they touch
 * elements that already exist. Button presses are not handled here: nextEpisode and menuButton are
 * public for others to attach listeners.
 */
#include "gameplay/views/end_panel_view.h"

#include "startup/program_texts.h"

namespace lumen {
namespace {

// The button is added to `parent`, and the returned reference lets the caller keep a pointer to
// it. No listener is attached.
Button& MakeButton(Element& parent, const char* name, const std::string& label, Vec2 anchor, Vec2 position) {
    auto& button = parent.Add<Button>();
    button.SetName(name);
    button.Place(anchor, position, {420.0f, 130.0f});
    button.SetColor(Color::FromRgba8(196, 150, 74, 255));
    auto& text = button.Add<TextElement>(label, 46.0f);
    text.Stretch(10.0f);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(Color::FromRgba8(30, 20, 10, 255));
    return button;
}

// Starts empty and is anchored at the top centre, so a negative y in `position` moves it down from
// the top edge.
TextElement& MakeCounter(Element& parent, const char* name, Vec2 position) {
    auto& text = parent.Add<TextElement>("", 50.0f);
    text.SetName(name);
    text.Place({0.5f, 1.0f}, position, {400.0f, 80.0f});
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(Color::FromRgba8(255, 226, 150, 255));
    return text;
}

}  // namespace

EndPanelView::EndPanelView(const ViewContext& context, Element& parent) : context_(context) {
    auto& window = parent.Add<ImageElement>();
    window.SetName("episodeEndWindow");
    window.Stretch();
    window.SetColor(Color::FromRgba8(16, 12, 28, 250));
    window.SetVisible(false);
    episodeEndWindow = &window;

    auto& title = window.Add<TextElement>(context_.Text(ProgramTexts::kEndOfEpisode), 84.0f);
    title.Place({0.5f, 1.0f}, {0.0f, -220.0f}, {980.0f, 140.0f});
    title.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    title.SetColor(Color::FromRgba8(255, 220, 130, 255));

    auto& coinsLabel = MakeCounter(window, "endPanelCoins", {-220.0f, -380.0f});
    endPanelCoins = &coinsLabel;
    auto& ticketsLabel = MakeCounter(window, "endPanelTickets", {220.0f, -380.0f});
    endPanelTickets = &ticketsLabel;

    for (int32_t i = 0; i < kStatLines; ++i) {
        auto& line = window.Add<ImageElement>();
        line.SetName("statLine" + std::to_string(i));
        // Rows are 130 apart and 110 high, which leaves a gap of 20: row 0 sits at -560, row 1 at
        // -690, and row 5, the last, at -1210.
        line.Place({0.5f, 1.0f}, {0.0f, -560.0f - 130.0f * float(i)}, {900.0f, 110.0f});
        line.SetColor(Color(1.0f, 1.0f, 1.0f, 0.08f));
        line.SetInputTarget(false);
        line.SetVisible(false);
        auto& text = line.Add<TextElement>("", 52.0f);
        text.Stretch(20.0f);
        text.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        // Row and text are pushed together, so one index addresses the same line in both lists;
        // SetStatText relies on that.
        statLines_.push_back(&line);
        statTexts.push_back(&text);
    }
    // Measured from the bottom edge: at 380 and 200, with a height of 130, the two buttons are 50
    // apart.
    nextEpisode =
        &MakeButton(window, "nextEpisode", context_.Text(ProgramTexts::kNextEpisode), {0.5f, 0.0f}, {0.0f, 380.0f});
    menuButton =
        &MakeButton(window, "menuButton", context_.Text(ProgramTexts::kToTheMenu), {0.5f, 0.0f}, {0.0f, 200.0f});
    // Built inside the window, so the popup belongs to the end screen and appears over it.
    NoNextEpisodeWindow = std::make_unique<PopupPanelView>(context, window, "NoNextEpisodeWindow",
                                                           ProgramTexts::kNextEpisodeSoon, ProgramTexts::kOk);
}

void EndPanelView::Show() { episodeEndWindow->SetVisible(true); }

// An index outside 0 to 5 is ignored. Rows start hidden and are revealed by getting a text, even
// an empty one, so an episode with fewer stats leaves no blank bars. Nothing here hides a row
// again.
void EndPanelView::SetStatText(int32_t index, const std::string& text) {
    if (index < 0 || size_t(index) >= statTexts.size()) return;
    statTexts[size_t(index)]->SetText(text);
    statLines_[size_t(index)]->SetVisible(true);
}

void EndPanelView::SetNextEpisodeVisible(bool visible) { nextEpisode->SetVisible(visible); }
void EndPanelView::ShowNoNextEpisodeWindow() { NoNextEpisodeWindow->Appear(); }
// The sprite tag puts the icon in front of the amount within the same text element.
void EndPanelView::SetCoins(const std::string& text) { endPanelCoins->SetText("<sprite name=coins> " + text); }
void EndPanelView::SetTickets(const std::string& text) { endPanelTickets->SetText("<sprite name=tickets> " + text); }

}  // namespace lumen
