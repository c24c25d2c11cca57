/*
 * Runs the end of an episode in two phases. ShowSceneEnd fills the panel and logs the same
 * numbers, then GoToNextSave marks the episode as ended and moves the slot on, or sets
 * m_noNextEpsisode. Later the button calls GoToNextEpisode, which reads that flag and reaches
 * EnterAndGo through a ticket, an owned pass or the purchase panel. ShowSceneEnd has to come
 * before GoToNextSave, because its stat changes compare the saves around the episode just played.
 * Late answers test a weak copy of alive_ before they touch the object.
 */
#include "gameplay/end_panel_view_model.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "server/logs_manager.h"
#include "state/save_manager.h"

namespace lumen {

EndPanelViewModel::EndPanelViewModel(Dependencies deps) : deps_(std::move(deps)) {}

const StoryData* EndPanelViewModel::Story() const {
    if (!deps_.playerData) return nullptr;
    const MenuData* menu = deps_.playerData->Menu();
    return menu ? menu->GetStoryData(deps_.storyTag) : nullptr;
}

// A missing save counts as zeros, so without a previous episode the whole value shows as the
// change: 7 now against nothing before gives "7(+7)".
int32_t EndPanelViewModel::StatValue(const SaveFile* save, const std::string& variableName) {
    if (!save) return 0;
    for (const GameVariable& variable : save->gameVariables) {
        if (variable.name == variableName) return variable.value;
    }
    return 0;
}

std::string EndPanelViewModel::StatLine(const std::string& variableName, const std::string& shownName, int32_t value,
                                        int32_t change) {
    std::string line = "<sprite name=" + variableName + "> " + shownName + " " + std::to_string(value);
    // Only a gain needs a sign added, since to_string writes the minus itself: value 5 with change
    // 0 gives "5(0)", with change -2 "5(-2)".
    if (change > 0) {
        line += "(+" + std::to_string(change) + ")";
    } else {
        line += "(" + std::to_string(change) + ")";
    }
    return line;
}

void EndPanelViewModel::ShowSceneEnd() {
    if (deps_.endPanelView) deps_.endPanelView->Show();
    SaveFile* current = deps_.playerData ? deps_.playerData->GetCurrentEpisodeSaveFile(deps_.storyTag) : nullptr;
    SaveFile* previous = deps_.playerData ? deps_.playerData->GetPreviousEpisodeSaveFile(deps_.storyTag) : nullptr;

    Json record = Json::object();
    record["storyTag"] = deps_.storyTag;
    record["currentEpisode"] = current ? current->episodeName : std::string();

    if (const StoryData* story = Story()) {
        // Panel lines are numbered by the order of StoryStats, so the panel's slots have to follow
        // that order.
        int32_t index = 0;
        for (const specialStatData& stat : story->StoryStats) {
            const int32_t v = StatValue(current, stat.variableName);
            const int32_t p = StatValue(previous, stat.variableName);
            // Stats are 32-bit story values; the difference is computed wide so that extreme
            // values cannot overflow.
            const int64_t wide = int64_t(v) - int64_t(p);
            // For example, 2147483647 now and -1 before differ by 2147483648, which is cut to
            // INT32_MAX.
            const int32_t d = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : int32_t(wide);
            const std::string shown = deps_.texts ? deps_.texts->GetText(stat.showName) : stat.showName;
            // A stat "Love" that went from 5 to 7 is logged as "Love": 7 and "Love_change": 2.
            record[stat.variableName] = v;
            record[stat.variableName + "_change"] = d;
            if (deps_.endPanelView) deps_.endPanelView->SetStatText(index, StatLine(stat.variableName, shown, v, d));
            ++index;
        }
    }
    // Sent even when the story is not in the menu; the record then holds just the tag and the
    // episode.
    LogsManager::SendLog(LogType::EPISODE_END, record);
}

void EndPanelViewModel::GoToNextSave() {
    SaveFile* current = deps_.playerData ? deps_.playerData->GetCurrentEpisodeSaveFile(deps_.storyTag) : nullptr;
    if (deps_.endPanelView) deps_.endPanelView->SetNextEpisodeVisible(true);

    const StoryEpisodeData* next = nullptr;
    bool found = false;
    if (const StoryData* story = Story(); story && current) {
        const auto& episodes = story->StoryEpisodes;
        // Stops one short of the end because the match reads its successor: of three episodes only
        // the first two are tried, so finishing the third leaves `found` false. Writing i + 1 <
        // size also keeps an empty list from wrapping around below zero.
        for (size_t i = 0; i + 1 < episodes.size(); ++i) {
            if (episodes[i].episodeTAG == current->episodeName) {
                next = &episodes[i + 1];
                found = true;
                break;
            }
        }
    }
    // Set while `current` is still the finished episode's save, before the slot moves on, and also
    // when no next episode follows.
    if (current) current->hasEndedEpisode = 1;

    // `next` is null unless `found` is true, so the order of the two tests matters. Passing them
    // also proves that playerData is set, since both `story` and `current` came from it; the calls
    // below rely on that.
    if (!found || next->isAvailable != 1) {
        DebugLog::Error("No next story");
        m_noNextEpsisode = true;
        if (deps_.endPanelView) deps_.endPanelView->SetNextEpisodeVisible(false);
        return;
    }

    const std::string nextTag = next->episodeTAG;
    deps_.playerData->NewComerPromoReceiveCompletion("END_STORY");
    // The finished episode is saved before NextEpisode changes which episode is current for the
    // slot.
    if (deps_.saveManager) deps_.saveManager->UpdateSaveFile();
    deps_.playerData->NextEpisode(deps_.storyTag, nextTag);
    if (deps_.saveManager) deps_.saveManager->finishedSaving = true;
    // The move is kept in the local file at once: with saving switched off for the rest of
    // the scene, nothing else would write it before the player enters the next episode.
    deps_.playerData->UpdateGameClient();
}

void EndPanelViewModel::EnterAndGo() {
    if (deps_.playerData) deps_.playerData->EnterSave(deps_.storyTag);
    if (deps_.goToNextEpisode) deps_.goToNextEpisode();
}

// The checks go from final to costly: no next episode, a ticket already being spent, then the
// price. A story without a pass keyword costs a ticket; one with a keyword needs the pass and
// spends no ticket.
void EndPanelViewModel::GoToNextEpisode() {
    if (m_noNextEpsisode) {
        if (deps_.endPanelView) deps_.endPanelView->ShowNoNextEpisodeWindow();
        return;
    }
    // A second press while the ticket is being spent would spend another one.
    if (ticketRequestPending_) return;

    const StoryData* story = Story();
    const GameServerData* server = deps_.playerData ? deps_.playerData->ServerData() : nullptr;
    const std::string passKeyword = story ? story->passKeyword : std::string();

    if (passKeyword.empty()) {
        // Missing server data counts as no tickets, so the panel appears instead of a request
        // being sent.
        const int32_t tickets = server ? server->ticketsOnAccount : 0;
        if (tickets <= 0) {
            if (deps_.noTicketPanel) deps_.noTicketPanel->Appear();
            return;
        }
        if (!deps_.server) return;
        // Raised before the request goes out, so that an answer arriving during MakeTicket itself
        // clears it for good instead of being overwritten afterwards.
        ticketRequestPending_ = true;
        RequestCallbacks callbacks;
        std::weak_ptr<int> alive = alive_;
        ISceneServer* requests = deps_.server;
        // EnterAndGo may lead to this scene being torn down, so onResolved tests `alive` again for
        // itself.
        callbacks.onSuccess = [this, alive](const std::string&) {
            if (!alive.expired()) EnterAndGo();
        };
        callbacks.onFail = [](const std::string& error) { DebugLog::Error(error); };
        // The pending flag is cleared here rather than in onSuccess, so a failed request lets the
        // player press again. The fetch then brings the ticket count up to date.
        callbacks.onResolved = [this, alive, requests] {
            if (!alive.expired()) ticketRequestPending_ = false;
            requests->FetchGameServer();
        };
        deps_.server->MakeTicket(std::move(callbacks));
        return;
    }

    if (OwnsPass(passKeyword)) {
        EnterAndGo();
        return;
    }
    if (deps_.etudeBuyViewModel && story) {
        // The purchase panel runs this after any answer: a refused purchase (the server's coins
        // are fewer than shown, the pass is not sold) must not open the episode behind the pass.
        std::weak_ptr<int> alive = alive_;
        deps_.etudeBuyViewModel->Show(*story, [this, alive, passKeyword] {
            if (alive.expired()) return;
            if (OwnsPass(passKeyword)) {
                EnterAndGo();
            } else {
                DebugLog::Warning("end panel: the pass " + passKeyword + " was not bought; the episode stays closed");
            }
        });
    }
}

bool EndPanelViewModel::OwnsPass(const std::string& passKeyword) const {
    const GameServerData* server = deps_.playerData ? deps_.playerData->ServerData() : nullptr;
    if (!server || passKeyword.empty()) return false;
    return std::find(server->passKeywords.begin(), server->passKeywords.end(), passKeyword) !=
           server->passKeywords.end();
}

void EndPanelViewModel::ExitToMenu() {
    if (deps_.exitToMenu) deps_.exitToMenu();
}

// Without an isRestart function the episode counts as a first play. The bonus is text only and is
// not added to the number: 50 coins read "50 (+10)", or "50" on a replay.
void EndPanelViewModel::FixedUpdate() {
    if (!deps_.playerData || !deps_.endPanelView) return;
    const GameServerData* server = deps_.playerData->ServerData();
    if (!server) return;
    const bool restart = deps_.isRestart && deps_.isRestart();
    deps_.endPanelView->SetCoins(std::to_string(server->moneyOnAccount) + (restart ? "" : " (+10)"));
    deps_.endPanelView->SetTickets(std::to_string(server->ticketsOnAccount));
}

}  // namespace lumen
