// The end of an episode: the stat lines with their changes, the move of the slot's save to the
// next episode, and the way on (ticket, pass or purchase).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gameplay/scene_panels.h"
#include "gameplay/scene_player_data.h"
#include "gameplay/scene_server.h"
#include "gameplay/scene_texts.h"

namespace lumen {

class SaveManager;

/// What the end panel shows; the scene's panel implements it.
class IEndPanelView {
public:
    virtual ~IEndPanelView() = default;
    /// Shows the panel window.
    virtual void Show() = 0;
    /// Sets the text of stat line `index` and shows its line.
    virtual void SetStatText(int32_t index, const std::string& text) = 0;
    virtual void SetNextEpisodeVisible(bool visible) = 0;
    virtual void ShowNoNextEpisodeWindow() = 0;
    virtual void SetCoins(const std::string& text) = 0;
    virtual void SetTickets(const std::string& text) = 0;
};

class EndPanelViewModel {
public:
    struct Dependencies {
        IEndPanelView* endPanelView = nullptr;
        IEtudeBuyPanel* etudeBuyViewModel = nullptr;
        IScenePopup* noTicketPanel = nullptr;
        IScenePlayerData* playerData = nullptr;
        ISceneServer* server = nullptr;
        const ISceneTexts* texts = nullptr;
        SaveManager* saveManager = nullptr;
        std::string storyTag;
        /// Whether the episode was recognised as replayed when it was loaded.
        std::function<bool()> isRestart;
        /// Loads the story scene again for the slot's (new) current episode.
        std::function<void()> goToNextEpisode;
        /// Leaves for the menu.
        std::function<void()> exitToMenu;
    };

    explicit EndPanelViewModel(Dependencies deps);

    bool m_noNextEpsisode = false;

    /// Shows the panel, fills the stat lines and logs the end of the episode.
    void ShowSceneEnd();
    /// Finds the next episode and moves the slot's save to it.
    void GoToNextSave();
    /// The next-episode button.
    void GoToNextEpisode();
    /// The panel's menu button.
    void ExitToMenu();
    /// The coin and ticket refresh of every fixed-rate tick.
    void FixedUpdate();

    /// One stat line: "<sprite name=Var> Name 7(+2)".
    static std::string StatLine(const std::string& variableName, const std::string& shownName, int32_t value,
                                int32_t change);
    /// The value of the first variable of that exact name, 0 without one.
    static int32_t StatValue(const SaveFile* save, const std::string& variableName);

    bool ticketRequestPending() const { return ticketRequestPending_; }

private:
    const StoryData* Story() const;
    void EnterAndGo();
    /// The server data list the pass (an empty keyword is no pass).
    bool OwnsPass(const std::string& passKeyword) const;

    Dependencies deps_;
    bool ticketRequestPending_ = false;
    // Request callbacks outlive the scene when the server answers late.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
