// The episode reset: back to the start of any episode already reached in the story's current
// slot. A season and an episode selector are filled from the slot's save history; one ticket
// is spent unless the story's pass is owned; then the caller's restart runs with the choice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/scene_panels.h"
#include "menus/menu_popup.h"
#include "platform/ui/dropdown.h"

namespace lumen {

class EpisodeResetViewModel;

class EpisodeResetView {
public:
    /// A season and an episode number.
    struct EpisodeResetData {
        /// "^S([0-9]+)E([0-9]+)$".
        static const char* const EpisodeTagPattern;
        int32_t season = 0;
        int32_t episode = 0;

        EpisodeResetData() = default;
        EpisodeResetData(int32_t s, int32_t e) : season(s), episode(e) {}
        /// Trimmed and matched against the pattern; both stay 0 (with an error line) when it
        /// does not match.
        explicit EpisodeResetData(const std::string& tag);
        bool operator==(const EpisodeResetData&) const = default;
    };

    /// `noTicketPanel` is the shared no-tickets pop-up (not owned).
    EpisodeResetView(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
                     MenuPopup* noTicketPanel);

    void Show(std::vector<EpisodeResetData> data, EpisodeResetData currentEpisode, bool isFree);
    void Hide() { episodeResetPanel->Disappear(); }
    void NoTicketPanelShow();
    /// The season selector's change: the episodes of that season, the first selected.
    void SeasonDropdownChanged(int32_t seasonIndex);
    void FillSeasonSelector(int32_t selectedSeason);
    void FillEpisodeSelector(int32_t season, int32_t selectedEpisode);

    MenuPopup* noTicketPanel = nullptr;
    std::unique_ptr<MenuPopup> episodeResetPanel;
    Dropdown* seasonSelector = nullptr;
    Dropdown* episodeSelector = nullptr;
    TextElement* ticketImage = nullptr;
    Button* confirmButton = nullptr;
    Button* closeButton = nullptr;
    std::vector<EpisodeResetData> episodesData;
    /// What the selectors show; -1 when nothing is selected (a selector shows no entry then).
    int32_t seasonIndex = -1;
    int32_t episodeIndex = -1;

private:
    static void Select(Dropdown& selector, int32_t index, int32_t& kept);
};

class EpisodeResetViewModel : public IEpisodeResetPanel {
public:
    using EpisodeResetData = EpisodeResetView::EpisodeResetData;

    explicit EpisodeResetViewModel(EpisodeResetView& view);

    void Show(const std::string& storyTag, const std::string& currentEpisodeTag, const std::string& passKeyword,
              std::function<void(int32_t season, int32_t episode)> onRestart) override;
    void Hide() { view.Hide(); }
    void OnSeasonChanged(int32_t seasonIndex);
    void OnEpisodeChanged(int32_t episodeIndex);
    void TryRestartEpisode();

    EpisodeResetView& view;
    EpisodeResetData currentEpisode;
    std::function<void(int32_t, int32_t)> OnRestart;
    bool isFree = false;
    /// From the ticket request until its answer.
    bool ticketPending = false;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
