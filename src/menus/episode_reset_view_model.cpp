/*
 * Lets a player pick a season and an episode from the tags in a slot's save history and hands the
 * pair to a callback. The view owns the pop-up and fills both selectors from episodesData; the
 * view model keeps the chosen pair and checks it against that same list on confirm. Opening the
 * panel parses the tags first, then fills the seasons, then the episodes of the selected season. A
 * season change is heard twice: the view refills the episode list and the view model sets its pair
 * to episode 1. Confirm calls back directly when the story is free, otherwise by way of a ticket
 * request.
 */
#include "menus/episode_reset_view_model.h"

#include <algorithm>
#include <string_view>

#include "account/user_data_manager.h"
#include "menus/menu_requests.h"
#include "platform/debug_log.h"
#include "startup/localization_service.h"
#include "story/text_utils.h"

namespace lumen {

// [SECTION] the season and episode

const char* const EpisodeResetView::EpisodeResetData::EpisodeTagPattern = "^S([0-9]+)E([0-9]+)$";

namespace {

// The empty check matters: all_of is true for an empty range, so without it "SE5" or "S1E" would
// pass as having digits.
bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Splits at the first 'E'. For "S1E10" the split is at 2, which gives "1" and "10", so season 1
// and episode 10. "S1E2E3" is refused, because "2E3" after the first 'E' is not all digits.
EpisodeResetView::EpisodeResetData::EpisodeResetData(const std::string& tag) {
    // Matched by hand: the standard regex matcher recurses once per character, and a tag of a
    // long save (the player's data come from the server too) overflowed the stack.
    const std::string trimmed = TrimText(tag);
    const std::string_view text(trimmed);
    std::optional<int32_t> s, e;
    const size_t split = text.find('E');
    // The front 'S' is checked before the substrings are taken: with it at position 0 the split is
    // at least 1, so split - 1 cannot wrap around.
    if (!text.empty() && text.front() == 'S' && split != std::string_view::npos &&
        AllDigits(text.substr(1, split - 1)) && AllDigits(text.substr(split + 1))) {
        s = ParseInt32(text.substr(1, split - 1));
        e = ParseInt32(text.substr(split + 1));
    }
    // Digits alone are not enough: a part for which ParseInt32 gives no value ends here too, so
    // one number is never stored without the other.
    if (!s || !e) {
        DebugLog::Error("Invalid episode tag '" + tag + "'. Expected a value such as 'S1E10'.");
        return;
    }
    season = *s;
    episode = *e;
}

// [SECTION] the view

EpisodeResetView::EpisodeResetView(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
                                   MenuPopup* noTicketPanel_)
    : noTicketPanel(noTicketPanel_) {
    episodeResetPanel =
        std::make_unique<MenuPopup>(parent, captions, scheduler, clock, "episodeResetPanel", "", Vec2{900.0f, 900.0f});
    Element& plate = *episodeResetPanel->plate;
    menu_style::AddCaption(plate, captions, "title", "Начать серию заново", 54.0f, {0.0f, 330.0f}, {820.0f, 100.0f},
                           menu_style::kGold);
    auto makeSelector = [&](const char* name, float y) -> Dropdown& {
        auto& selector = plate.Add<Dropdown>(44.0f);
        selector.SetName(name);
        selector.Place({0.5f, 0.5f}, {0.0f, y}, {640.0f, 100.0f});
        selector.SetColor(menu_style::kPlateLight);
        selector.Caption().SetColor(menu_style::kText);
        selector.SetListColors(Color::FromRgba8(30, 24, 48, 250), menu_style::kQuietButton);
        return selector;
    };
    seasonSelector = &makeSelector("seasonSelector", 170.0f);
    episodeSelector = &makeSelector("episodeSelector", 40.0f);
    // The price is one text element with an inline sprite, so hiding it for a free restart takes
    // the icon and the number together.
    ticketImage = &menu_style::AddText(plate, "ticketImage", 44.0f, {0.0f, -90.0f}, {640.0f, 80.0f});
    ticketImage->SetText("<sprite name=tickets> 1");
    // The message of the shared pop-up is not used: the plate holds the selectors instead.
    episodeResetPanel->message->SetVisible(false);
    confirmButton = &episodeResetPanel->AddButton("restartConfirmButton", "Начать заново", {-210.0f, 50.0f}, {});
    closeButton = &episodeResetPanel->AddButton("restartCloseButton", "Закрыть", {210.0f, 50.0f}, {}, {380.0f, 120.0f},
                                                menu_style::kQuietButton);
    closeButton->AddListener([this] { Hide(); });
    // Only the episode list is refreshed here. The view model subscribes to the same event to keep
    // its chosen pair in step.
    seasonSelector->ValueChanged.Subscribe([this](int index) { SeasonDropdownChanged(index); });
}

// Sets a selector without raising ValueChanged, so filling the lists does not run the listeners.
// An index outside the options is kept as -1: with three options and index 4 the selector is set
// to 0, and its caption is cleared so that the first option does not look chosen.
void EpisodeResetView::Select(Dropdown& selector, int32_t index, int32_t& kept) {
    kept = index >= 0 && index < int32_t(selector.Options().size()) ? index : -1;
    selector.SetValueWithoutNotify(std::max(0, kept));
    if (kept < 0) selector.Caption().SetText("");
}

// The data must be stored before the selectors are filled, since both fill methods read
// episodesData.
void EpisodeResetView::Show(std::vector<EpisodeResetData> data, EpisodeResetData currentEpisode, bool isFree) {
    episodesData = std::move(data);
    ticketImage->SetVisible(!isFree);
    FillSeasonSelector(currentEpisode.season);
    FillEpisodeSelector(currentEpisode.season, currentEpisode.episode);
    episodeResetPanel->Appear();
}

void EpisodeResetView::NoTicketPanelShow() {
    if (noTicketPanel) noTicketPanel->Appear();
}

// Selector positions count from 0 and seasons from 1: position 1 lists the episodes of season 2.
void EpisodeResetView::SeasonDropdownChanged(int32_t index) { FillEpisodeSelector(index + 1, 1); }

// Lists each season from 1 to the highest, including those with no entry, so that position and
// season number always differ by one. Entries for seasons 1 and 3 give three options. With no
// entries the highest stays 0, the list is empty and seasonIndex becomes -1.
void EpisodeResetView::FillSeasonSelector(int32_t selectedSeason) {
    int32_t highest = 0;
    for (const EpisodeResetData& entry : episodesData) highest = std::max(highest, entry.season);
    std::vector<std::string> options;
    const std::string word = LocalizationService::GetText("Сезон");
    for (int32_t n = 1; n <= highest; ++n) options.push_back(word + " " + std::to_string(n));
    seasonSelector->SetOptions(std::move(options));
    Select(*seasonSelector, selectedSeason - 1, seasonIndex);
}

void EpisodeResetView::FillEpisodeSelector(int32_t season, int32_t selectedEpisode) {
    std::vector<std::string> options;
    const std::string word = LocalizationService::GetText("Эпизод");
    for (const EpisodeResetData& entry : episodesData) {
        if (entry.season == season) options.push_back(word + " " + std::to_string(entry.episode));
    }
    episodeSelector->SetOptions(std::move(options));
    Select(*episodeSelector, selectedEpisode - 1, episodeIndex);
}

// [SECTION] the logic

EpisodeResetViewModel::EpisodeResetViewModel(EpisodeResetView& view_) : view(view_) {
    view.seasonSelector->ValueChanged.Subscribe([this](int index) { OnSeasonChanged(index); });
    // The view has no listener of its own on the episode selector, so its episodeIndex is updated
    // here along with the chosen pair.
    view.episodeSelector->ValueChanged.Subscribe([this](int index) {
        view.episodeIndex = index;
        OnEpisodeChanged(index);
    });
    view.confirmButton->AddListener([this] { TryRestartEpisode(); });
}

// Prepares the whole state before the panel appears: the current pair, whether the restart is
// free, the list and the callback. Without a UserDataManager the panel still opens, with an empty
// list and the ticket price shown.
void EpisodeResetViewModel::Show(const std::string& storyTag, const std::string& currentEpisodeTag,
                                 const std::string& passKeyword,
                                 std::function<void(int32_t season, int32_t episode)> onRestart) {
    currentEpisode = EpisodeResetData(currentEpisodeTag);
    UserDataManager* owner = UserDataManager::singleton;
    isFree = false;
    std::vector<EpisodeResetData> list;
    if (owner) {
        const auto& passes = owner->gameServerData.passKeywords;
        // A story with an empty keyword has no pass, so it is never free, whatever the list of
        // keywords holds.
        isFree = !passKeyword.empty() && std::find(passes.begin(), passes.end(), passKeyword) != passes.end();
        std::vector<std::string> seen;
        for (const SaveFile& save : owner->GetCurrentSaveData(storyTag).savesData) {
            // Several saves may carry the same episode name. The first one counts and the order is
            // kept: S1E1, S1E1, S1E2 gives two entries.
            if (std::find(seen.begin(), seen.end(), save.episodeName) != seen.end()) continue;
            seen.push_back(save.episodeName);
            list.emplace_back(save.episodeName);
        }
    }
    OnRestart = std::move(onRestart);
    view.Show(std::move(list), currentEpisode, isFree);
}

// Episode 1 matches what the view selects when it refills the episode list after a season change.
void EpisodeResetViewModel::OnSeasonChanged(int32_t seasonIndex) { currentEpisode = {seasonIndex + 1, 1}; }

void EpisodeResetViewModel::OnEpisodeChanged(int32_t episodeIndex) { currentEpisode.episode = episodeIndex + 1; }

// The free path returns before the ticket count is looked at. On the paid path an empty ticket
// balance opens the no-tickets pop-up and no request is sent.
void EpisodeResetViewModel::TryRestartEpisode() {
    if (ticketPending) return;
    // Only an episode the slot has reached can be gone back to: anything else would spend a
    // ticket and change nothing.
    if (std::find(view.episodesData.begin(), view.episodesData.end(), currentEpisode) == view.episodesData.end()) {
        DebugLog::Warning("episode reset: S" + std::to_string(currentEpisode.season) + "E" +
                          std::to_string(currentEpisode.episode) + " is not an episode of the slot");
        return;
    }
    // Copied because the selectors can still change currentEpisode while the request is on its
    // way; the restart must use the pair that was confirmed.
    const EpisodeResetData chosen = currentEpisode;
    if (isFree) {
        if (OnRestart) OnRestart(chosen.season, chosen.episode);
        return;
    }
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner || owner->gameServerData.ticketsOnAccount <= 0) {
        view.NoTicketPanelShow();
        return;
    }
    ticketPending = true;
    // The callbacks capture a bare this, so this handle, which expires with the view model's
    // alive_, goes along with the request.
    std::weak_ptr<int> alive = alive_;
    menu_requests::MakeTicket(
        alive,
        [this, chosen] {
            if (OnRestart) OnRestart(chosen.season, chosen.episode);
        },
        [this, alive] {
            // Clearing the mark lets confirm work again; until then each further press returns at
            // the top of the method.
            ticketPending = false;
            menu_requests::FetchGameServer(alive);
        });
}

}  // namespace lumen
