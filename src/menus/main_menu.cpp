/*
 * Runs the menu scene: Start picks the opening tab and restores the ticket period, Update
 * refreshes the texts and the music, and FixedUpdate drives the slower recovery check. The
 * recovery is a cycle over startRecovetringTicket and ticketRecoveryStartTime: Update opens a
 * period when tickets are short, RecoveryCheck closes it with an award, and a later Update may
 * open another. Opening and closing both write to the settings store, so a period goes on counting
 * while the game is closed.
 */
#include "menus/main_menu.h"

// [SECTION] the account line  [SECTION] life  [SECTION] tabs  [SECTION] every frame
// [SECTION] tickets coming back  [SECTION] local time texts

#include <cstdio>
#include <ctime>

#include "account/user_data_manager.h"
#include "menus/menu_afisha_item.h"
#include "menus/menu_requests.h"
#include "platform/debug_log.h"
#include "platform/ui/audio_mixer.h"
#include "platform/ui/engine.h"
#include "startup/localization_service.h"
#include "story/text_utils.h"

namespace lumen {

MainMenu* MainMenu::singleton = nullptr;

// [SECTION] the account line

void ProfilePanel::Update() {
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner) return;
    menu_style::SetText(AccountName, owner->profilePublicData.username);
    menu_style::SetText(AccountID, "ID " + std::to_string(owner->LastUid));
}

// [SECTION] life

MainMenu::MainMenu(SettingsStore* settings) : settings_(settings) { singleton = this; }

MainMenu::~MainMenu() {
    // Another menu may have taken the pointer since; it must keep it.
    if (singleton == this) singleton = nullptr;
    if (menuMusic) menuMusic->Stop();
}

void MainMenu::Start() {
    SwitchPanel(2);
    UserDataManager* owner = UserDataManager::singleton;
    if (owner && owner->lastVisitedScene != "Menu") {
        // Back from a story or its wardrobe: that story's panel opens again.
        std::string left = ToLowerText(owner->lastVisitedScene);
        // Cuts the nine characters of the suffix wherever they occur, so "Rose_Wardrobe" becomes
        // "rose" and matches the card of the story itself.
        for (size_t at = left.find("_wardrobe"); at != std::string::npos; at = left.find("_wardrobe")) {
            left.erase(at, 9);
        }
        bool found = false;
        for (MenuAfishaItem* card : largeCards) {
            if (card && card->HasStory() && ToLowerText(card->connectedStoryData.storyPathName) == left) {
                card->OnPress();
                found = true;
                break;
            }
        }
        if (!found) DebugLog::Info("menu: no story of the menu goes by the scene left, " + owner->lastVisitedScene);
    }
    // Overwritten only after the lookup above has used the old value.
    if (owner) owner->lastVisitedScene = "Menu";
    // Must come before Update looks at the flag: with tickets short and the flag still false,
    // Update would open a new period and overwrite the stored start.
    ReadRecoveryState();
    // What changed on the server while the player was away shows without a restart.
    if (owner) menu_requests::FetchGameServer(alive_);
}

// [SECTION] tabs

void MainMenu::SetPanelState(MenuPanel& panel, bool isSelected) {
    if (panel.Panel) panel.Panel->SetVisible(isSelected);
    if (panel.SelectedImage) panel.SelectedImage->SetVisible(isSelected);
    if (panel.PanelButton) {
        const Vec2 size = panel.PanelButton->Size();
        // Only the width tells a selected tab from the others; the height is kept as it was.
        panel.PanelButton->SetSize({isSelected ? _selectedSize : _defaultSize, size.y});
    }
}

void MainMenu::SwitchPanel(int32_t panelId) {
    if (panelId == 3 && !ShopView) {
        // Nothing sells here yet: say so and stay where we are.
        TurnNoShopPanel(true);
        return;
    }
    // The group is off while the tabs change width and is rebuilt once at the end, when all sizes
    // are final.
    if (_layoutGroup) _layoutGroup->SetEnabled(false);
    // Every tab is cleared first, so no case below needs to know which one was open. An id outside
    // 0 to 4 leaves none selected.
    for (MenuPanel* tab : Tabs()) SetPanelState(*tab, false);
    if (ProfileView) {
        ProfileView->Enrich();
        ProfileView->Close();
    }
    if (ShopView) ShopView->SetSelected(false);
    if (NewComerPanel) NewComerPanel->SetShown(false);
    switch (panelId) {
        case 0:
            if (ProfileView) ProfileView->Initialize();
            SetPanelState(_profilePanel, true);
            break;
        case 1: SetPanelState(_roulettePanel, true); break;
        case 2:
            if (NewComerPanel) {
                NewComerPanel->Start();
                NewComerPanel->SetShown(true);
            }
            SetPanelState(_afishaPanel, true);
            break;
        case 3:
            SetPanelState(_shopPanel, true);
            if (ShopView) ShopView->SetSelected(true);
            break;
        case 4: SetPanelState(_datingPanel, true); break;
        default: break;
    }
    if (_layoutGroup) {
        _layoutGroup->SetEnabled(true);
        LayoutRebuild(*_layoutGroup);
    }
}

void MainMenu::TurnNoShopPanel(bool Enable) {
    if (!NoShopPanel) return;
    if (Enable) {
        NoShopPanel->Appear();
    } else {
        NoShopPanel->Disappear();
    }
}

// [SECTION] every frame

void MainMenu::Update(const FrameTime&) {
    UserDataManager* owner = UserDataManager::singleton;
    if (owner) {
        menu_style::SetText(coinsText, "<sprite name=coins> " + std::to_string(owner->gameServerData.moneyOnAccount));
        menu_style::SetText(ticketsText,
                            "<sprite name=tickets> " + std::to_string(owner->gameServerData.ticketsOnAccount));
    }
    profilePanel.Update();
    ApplyMusicSetting();
    // Step 2 of the ticket recovery: a period starts as soon as tickets are short.
    if (owner && owner->gameServerData.ticketsOnAccount < maxRecoveryTickets && !startRecovetringTicket) {
        StartRecoverTicket();
    }
}

void MainMenu::ApplyMusicSetting() {
    // Music is on without a store or a stored value; only -1 turns it off.
    const bool on = !settings_ || settings_->GetInt("musicSetting", 1) != -1;
    if (!menuMusic) menuMusic = &GetEngine().Audio().Music();
    // The flag starts false, so the first call with music on gets past this line and starts the
    // clip. After that only a change of the setting does any work.
    if (on == m_menuMusic) return;
    m_menuMusic = on;
    if (!on) {
        menuMusic->Pause();
        return;
    }
    if (!menuMusicClip) return;  // it plays when it arrives
    // The output may still hold this clip, paused or stopped. UnPause resumes a paused one, and
    // Play covers the case where nothing was left to resume.
    if (menuMusic->Clip() == menuMusicClip) {
        menuMusic->UnPause();
        if (!menuMusic->IsPlaying()) menuMusic->Play();
    } else {
        menuMusic->SetClip(menuMusicClip);
        menuMusic->SetLoop(true);
        menuMusic->Play();
    }
}

void MainMenu::FixedUpdate() {
    if (++m_Delay < kRecoveryCheckSteps) return;
    m_Delay = 0;
    RecoveryCheck();
}

// [SECTION] tickets coming back

void MainMenu::ReadRecoveryState() {
    UserDataManager* owner = UserDataManager::singleton;
    // More tickets than the limit means there is nothing to recover, so the stored period is not
    // read.
    if (!owner || !settings_ || owner->gameServerData.ticketsOnAccount > maxRecoveryTickets) return;
    startRecovetringTicket = settings_->GetInt(kRecoveryRunningKey, 0) != 0;
    const std::string text = settings_->GetString(kRecoveryStartKey);
    if (!text.empty()) ticketRecoveryStartTime = ParseLocalTime(text);
    if (startRecovetringTicket && !ticketRecoveryStartTime) {
        // A period without a readable start would never end: a new one starts instead.
        DebugLog::Warning("menu: the ticket recovery start \"" + text + "\" cannot be read; a new period starts");
        startRecovetringTicket = false;
    }
}

void MainMenu::StoreRecoveryState() {
    if (!settings_) return;
    // The start is written only when there is one; the running flag is written either way, which
    // is how a finished period is marked.
    if (ticketRecoveryStartTime) settings_->SetString(kRecoveryStartKey, FormatLocalTime(*ticketRecoveryStartTime));
    settings_->SetInt(kRecoveryRunningKey, startRecovetringTicket ? 1 : 0);
    if (Status saved = settings_->Save(); !saved) DebugLog::Warning(saved.error());
}

void MainMenu::StartRecoverTicket() {
    ticketRecoveryStartTime = TimeText::Now();
    startRecovetringTicket = true;
    StoreRecoveryState();
}

void MainMenu::RecoveryCheck() {
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner) return;
    const int32_t tickets = owner->gameServerData.ticketsOnAccount;
    const TimePoint now = TimeText::Now();
    if (tickets < maxRecoveryTickets) {
        if (timerBackground) timerBackground->SetVisible(true);
        // With no period yet, the due time is counted from now and the text shows the full two
        // hours.
        const TimePoint due = ticketRecoveryStartTime.value_or(now) + kHoursPerTicket;
        menu_style::SetText(timerTicket, CountdownText(std::chrono::duration_cast<std::chrono::seconds>(due - now)));
    } else if (timerBackground) {
        timerBackground->SetVisible(false);
    }
    if (!startRecovetringTicket || !ticketRecoveryStartTime) return;
    const TimePoint start = *ticketRecoveryStartTime;
    // The comparison is strict: at exactly two hours the ticket is not due yet.
    if (!(start + kHoursPerTicket < now)) return;
    // One ticket for each full period passed, three at most. A start five hours ago is past four
    // hours but not six, so it gives 2.
    int32_t award = start + 3 * kHoursPerTicket < now ? 3 : start + 2 * kHoursPerTicket < now ? 2 : 1;
    // Never fills above the limit: an award of 2 on top of 2 tickets is cut to 1, and a full
    // account gets 0.
    if (award + tickets > maxRecoveryTickets) award = std::max(0, maxRecoveryTickets - tickets);
    ++recoveryEarnsSent;
    // The server data is fetched again whatever result the callback gets, so the counters follow
    // the server and are not raised here.
    menu_requests::AskServerToEarn(alive_, award, 0, std::nullopt, std::nullopt,
                                   [this](bool) { menu_requests::FetchGameServer(alive_); });
    // Cleared without waiting for the reply, so the next check cannot send the same award twice.
    // If tickets are still short, Update opens a period that counts from that moment.
    startRecovetringTicket = false;
    StoreRecoveryState();
}

// Hours are not wrapped at a day. 7325 seconds gives "02:02:05".
std::string MainMenu::CountdownText(std::chrono::seconds left) {
    const long long total = std::max<long long>(0, left.count());
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// [SECTION] local time texts

std::string MainMenu::FormatLocalTime(TimePoint t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return text;
}

std::optional<MainMenu::TimePoint> MainMenu::ParseLocalTime(const std::string& text) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // The extra %c catches trailing text: it would make the count 7, so only a text that ends
    // after the seconds yields exactly 6.
    if (std::sscanf(text.c_str(), "%2d.%2d.%4d %2d:%2d:%2d%c", &day, &month, &year, &hour, &minute, &second, &tail) !=
        6) {
        return std::nullopt;
    }
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1970 || hour > 23 || minute > 59 || second > 59 ||
        hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_mday = day;
    // std::tm counts months from 0 and years from 1900.
    local.tm_mon = month - 1;
    local.tm_year = year - 1900;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == std::time_t(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace lumen
