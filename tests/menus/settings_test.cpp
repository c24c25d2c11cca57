// The settings panel on the headless engine: the switches and the language through the store
// and back at the next start, the language re-labelling texts shown and hidden, the cache text
// and clearing, promotion codes, the readable account id, taking the server's copy and deleting
// the account, all against the real lumen-backend on loopback.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "account/client_data_service.h"
#include "account/notification_manager.h"
#include "account/settings_data.h"
#include "menu_harness.h"
#include "menus/settings_panel_view.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/local_notifications.h"
#include "platform/ui/text_input_field.h"
#include "server/account_credentials.h"
#include "server/account_requests.h"
#include "server/link_manager.h"
#include "server/record_requests.h"
#include "startup/localization_service.h"

namespace lumen::menu_test {
namespace {

namespace fs = std::filesystem;

// Runs the settings panel as a player would, by presses and chosen values, and then looks for the
// effect outside it: in the settings store, the cache folder, the clipboard, the client's data or
// the server. OpenPanel ties these together, since it loads SettingsData from the harness's store,
// installs the panel with the fixture's own services and opens it. A later start is imitated by
// calling SettingsData::Init again on the same store. SettingsData and LocalizationService keep
// static state, so SetUp and TearDown bring it back to a known one around each test.
std::string DemoSheet() {
    return *Files::ReadText((fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall/menu_loc_sheet.tsv").string());
}

// Holds what the panel's services point to. Each test makes its MenuHarness as a local, so the
// menu is gone before the clipboard and the list of links that the factory refers to.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sheets are shared by the whole process; clearing before adding keeps those of an earlier
        // test from mixing in.
        LocalizationService::ClearSheets();
        LocalizationService::AddSheet(DemoSheet(), "menu");
    }
    void TearDown() override {
        LocalizationService::ClearSheets();
        // A test may end in German or English. The next one compares Russian texts, so the
        // language is put back too.
        LocalizationService::SetCurrentLanguage("ru");
        SettingsData::Reset();
    }

    /// The menu with the settings panel installed, the settings read from the harness's store.
    SettingsPanelView& OpenPanel(MenuHarness& h, std::string_view systemLanguage = "ru") {
        SettingsData::Init(h.settings, systemLanguage);
        LocalizationService::SetCurrentLanguage(SettingsData::languageSetting());
        // Inside the harness's own folder, so that clearing the cache in a test cannot touch other
        // files.
        cacheFolder = h.dir.path() / "player" / "game_cache";
        h.env->panels.settings = SettingsPanel::Factory([this] {
            SettingsServices services;
            services.assetCacheFolder = cacheFolder;
            services.clipboard = &clipboard;
            // Links are noted instead of opened, so a test can check the address without a
            // browser.
            services.openLink = [this](const std::string& url) { opened.push_back(url); };
            services.menu = [] {
                // The service hands out a pointer, so the menu has to live beyond the call. It is
                // made once and shared by later calls.
                static MenuData menu = DemoMenu();
                return &menu;
            };
            return services;
        });
        MenuScene& menu = h.Open();
        auto* panel = dynamic_cast<SettingsPanel*>(menu.settingsPanel.get());
        // EXPECT_ and not ASSERT_, since this method returns a value.
        EXPECT_NE(panel, nullptr);
        EXPECT_TRUE(MenuHarness::Press(menu.mainMenu->settingsButton));
        h.Step();
        EXPECT_TRUE(panel->View().Shown());
        return panel->View();
    }

    fs::path cacheFolder;
    MemoryClipboard clipboard;
    std::vector<std::string> opened;
};

TEST_F(SettingsTest, AFirstStartStoresEverySwitchOnAndTheSystemLanguage) {
    MemorySettingsStore store;
    SettingsData::Init(store, "de");
    for (const char* key :
         {"soundSetting", "musicSetting", "textureSetting", "textTypeSetting", "notificationSetting"}) {
        // The default is 0, so a 1 can only come from what Init stored.
        EXPECT_EQ(store.GetInt(key, 0), 1) << key;
    }
    EXPECT_EQ(store.GetString("language"), "de");
    EXPECT_TRUE(SettingsData::soundSetting());

    // What another start reads from the store: only 1 is on, an unknown language falls back.
    struct Case {
        int32_t stored;
        bool on;
    };
    // On is exactly 1. The panel writes -1 for off, but 0 and 7 are read as off as well.
    for (Case c : {Case{1, true}, Case{-1, false}, Case{0, false}, Case{7, false}}) {
        store.SetInt("musicSetting", c.stored);
        SettingsData::Init(store, "en");
        EXPECT_EQ(SettingsData::musicSetting(), c.on) << c.stored;
    }
    store.SetString("language", "klingon");
    LogCapture log;
    // The system language is "pt" here, unlike the "en" of the calls before, so the fallback can
    // be seen to come from this argument. It is also written back, so the bad value is gone at the
    // next start.
    SettingsData::Init(store, "pt");
    EXPECT_EQ(SettingsData::languageSetting(), "pt");
    EXPECT_EQ(store.GetString("language"), "pt");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown language"));
    // The setter refuses an unknown language and keeps the one in use.
    SettingsData::languageSetting("xx");
    EXPECT_EQ(SettingsData::languageSetting(), "pt");
}

TEST_F(SettingsTest, EverySwitchOfThePanelIsStoredAndReadBackAtTheNextStart) {
    MenuHarness h;
    SettingsPanelView& panel = OpenPanel(h);
    // Ties a button to its key in the store, to the element shown while it is on and to the getter
    // that reads it back. The lambdas capture nothing, so they convert to plain function pointers.
    struct Row {
        const char* button;
        const char* key;
        Element* on;
        bool (*read)();
    };
    const Row rows[] = {
        {"soundSwitch", "soundSetting", panel.soundOn, [] { return SettingsData::soundSetting(); }},
        {"musicSwitch", "musicSetting", panel.musicOn, [] { return SettingsData::musicSetting(); }},
        {"textureSwitch", "textureSetting", panel.textureOn, [] { return SettingsData::textureSetting(); }},
        {"textTypeSwitch", "textTypeSetting", panel.textTypeOn, [] { return SettingsData::textTypeSetting(); }},
        {"notificationSwitch", "notificationSetting", panel.notificationOn,
         [] { return SettingsData::notificationSetting(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        EXPECT_TRUE(row.on->Visible());
        ASSERT_TRUE(MenuHarness::Press(panel.root->FindAs<Button>(std::string("plate/") + row.button)));
        EXPECT_FALSE(row.on->Visible());
        // Off is stored as -1, so with a default of 0 it can be told from a key that was never
        // written.
        EXPECT_EQ(h.settings.GetInt(row.key, 0), -1);
        // Loads the settings from the store again, so read() shows what was saved and not what the
        // press left in memory.
        SettingsData::Init(h.settings, "ru");
        EXPECT_FALSE(row.read());
        // The second press checks the way back to on and leaves the switch as it was found.
        ASSERT_TRUE(MenuHarness::Press(panel.root->FindAs<Button>(std::string("plate/") + row.button)));
        EXPECT_EQ(h.settings.GetInt(row.key, 0), 1);
        EXPECT_TRUE(row.on->Visible());
    }
}

TEST_F(SettingsTest, TurningNotificationsOffCancelsEveryReminder) {
    double now = 0;
    // The clock stays at 0, so no reminder falls due and the queue empties only by being
    // cancelled.
    LocalNotificationQueue queue([&now] { return now; }, [](const ScheduledNotification&) {});
    MenuHarness h;
    SettingsPanelView& panel = OpenPanel(h);
    NotificationManager notifications(queue);
    // Two ids with different delays show that the switch clears more than the daily reminder.
    notifications.ScheduleReminder("a", "b", std::chrono::hours(20), NotificationID::DAILY_REWARD);
    notifications.ScheduleReminder("c", "d", std::chrono::minutes(30), NotificationID::SPECIAL_EVENT);
    ASSERT_EQ(queue.Scheduled().size(), 2u);
    panel.viewModel.NotificationSwitch();
    EXPECT_TRUE(queue.Scheduled().empty());
    // While off, nothing is scheduled.
    notifications.ScheduleReminder("a", "b", std::chrono::hours(20), NotificationID::DAILY_REWARD);
    EXPECT_TRUE(queue.Scheduled().empty());
}

TEST_F(SettingsTest, ChoosingALanguageRelabelsShownAndHiddenTextsAndIsKeptForTheNextStart) {
    MenuHarness h;
    SettingsPanelView& panel = OpenPanel(h, "ru");
    EXPECT_EQ(panel.languageSelector->Value(), 0);
    EXPECT_TRUE(panel.VkGroupLink->Visible());
    EXPECT_FALSE(panel.InstaGroupLink->Visible());
    // A text in a panel that is still closed; relabelling only what is visible would leave it in
    // Russian.
    TextElement* hidden = panel.syncPanel->message;
    ASSERT_FALSE(panel.syncPanel->Shown());
    // Copied, because the element's text changes below. The Russian text is also the key that
    // GetText translates.
    const std::string russianQuestion = hidden->Text();
    TextElement* tab = h.menu().mainMenu->_afishaPanel.PanelButton->FindAs<TextElement>("caption");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Text(), "Истории");

    // Entry 2 is German and entry 0 Russian.
    panel.languageSelector->SetValue(2);
    h.Step();
    EXPECT_EQ(h.settings.GetString("language"), "de");
    EXPECT_EQ(tab->Text(), "Geschichten");
    EXPECT_NE(hidden->Text(), russianQuestion);
    EXPECT_EQ(hidden->Text(), LocalizationService::GetText(russianQuestion));
    EXPECT_FALSE(panel.VkGroupLink->Visible());
    EXPECT_TRUE(panel.InstaGroupLink->Visible());
    // rfind(text, 0) == 0 asks whether the string starts with text. Only the start is compared,
    // since the size of the cache follows it.
    EXPECT_EQ(panel.cacheText->Text().rfind(LocalizationService::GetText("Очистить кэш"), 0), 0u);
    EXPECT_NE(panel.cacheText->Text().rfind("Очистить кэш", 0), 0u);
    MenuHarness::Press(panel.InstaGroupLink);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);

    // The system language passed here is "en", so "de" can only come from the store.
    SettingsData::Init(h.settings, "en");
    EXPECT_EQ(SettingsData::languageSetting(), "de");
    // The way back needs the Russian key of each text; looking up the German text shown now would
    // not find it.
    panel.languageSelector->SetValue(0);
    EXPECT_EQ(tab->Text(), "Истории");
    EXPECT_EQ(hidden->Text(), russianQuestion);
}

TEST_F(SettingsTest, TheCacheTextCountsWholeMebibytesAndClearingEmptiesTheCache) {
    MenuHarness h(DemoMenu(), HarnessOptions{.server = false, .owner = true});
    SettingsPanelView& panel = OpenPanel(h, "en");
    // The covers the menu downloaded are left out: the test writes its own files.
    fs::remove_all(cacheFolder);
    // A nested folder, so the count has to go down into subfolders.
    fs::create_directories(cacheFolder / "story" / "text");
    std::ofstream(cacheFolder / "story" / "text" / "a.bin") << std::string(2 * 1048576, 'a');
    // Together the files have 4 MiB less one byte, that is 4194303 bytes. Whole mebibytes give 3,
    // while rounding to the nearest would give 4.
    std::ofstream(cacheFolder / "b.bin") << std::string(1048576 + 1048575, 'b');
    panel.viewModel.UpdateCacheText();
    EXPECT_EQ(panel.cacheText->Text(), LocalizationService::GetText("Очистить кэш") + " (3)mB");

    MenuHarness::Press(panel.cacheButton);
    h.Step();
    EXPECT_TRUE(panel.cacheClearQuestionPanel->Shown());
    MenuHarness::Press(panel.cacheClearQuestionPanel->plate->FindAs<Button>("cacheClearQuestionPanelConfirm"));
    EXPECT_FALSE(fs::exists(cacheFolder));
    EXPECT_EQ(panel.cacheText->Text(), LocalizationService::GetText("Очистить кэш") + " (0)mB");
    h.Step();
    EXPECT_TRUE(panel.cacheClearingPanel->Shown());
    // The notice closes by itself, so time is stepped on instead of pressing anything.
    h.StepSeconds(1.6);
    EXPECT_FALSE(panel.cacheClearingPanel->Shown());
}

TEST_F(SettingsTest, TheReadableIdIsCopiedWithoutItsPrefix) {
    LocalizationService::SetCurrentLanguage("ru");
    // Uid 0 takes the first adjective and the first noun. The number and the server's id follow as
    // "#0:b1".
    EXPECT_EQ(SettingsViewModel::ReadableUID(0, "b1"), "ЗадорныйШаман#0:b1");
    MenuHarness h(DemoMenu(), HarnessOptions{.server = false, .owner = true});
    // Set before the panel opens, as the shown id is built from it.
    h.owner->LastUid = 0;
    SettingsPanelView& panel = OpenPanel(h, "en");
    const std::string expected = "UID: " + SettingsViewModel::ReadableUID(0, LinkManager::GetServerID());
    EXPECT_EQ(panel.AccountID->Text(), expected);
    EXPECT_EQ(panel.AccountID->Text().find("Задорный"), std::string::npos) << "the words are translated";
    MenuHarness::Press(panel.copyButton);
    // "UID: " has five characters, and what follows them is what the player has to pass on.
    EXPECT_EQ(clipboard.GetText(), expected.substr(5));
    h.Step();
    EXPECT_TRUE(panel.uidCopyPanel->Shown());
}

TEST_F(SettingsTest, EveryWordOfTheReadableIdIsTranslated) {
    // The counts are fixed here because the loop below would pass without a word to check if a
    // list were empty.
    ASSERT_EQ(SettingsViewModel::Adjectives().size(), 40u);
    ASSERT_EQ(SettingsViewModel::Nouns().size(), 54u);
    for (const char* language : {"en", "de"}) {
        LocalizationService::SetCurrentLanguage(language);
        // Made anew for each language, so a warning is counted for the language that caused it.
        LogCapture log;
        for (const auto* words : {&SettingsViewModel::Adjectives(), &SettingsViewModel::Nouns()}) {
            for (const std::string& word : *words) {
                const std::string shown = LocalizationService::GetText(word);
                EXPECT_NE(shown, word) << language;
                EXPECT_EQ(shown.find(' '), std::string::npos) << "the id is one word: " << shown;
            }
        }
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << language;
    }
}

TEST_F(SettingsTest, PromotionCodesGoThroughTheServerOnce) {
    MenuHarness h;
    SettingsPanelView& panel = OpenPanel(h);
    const int32_t coins = h.owner->gameServerData.moneyOnAccount;
    // Enters a code and tells whether it was accepted. Both counters are noted first, and a rise
    // in either ends the wait, so a refusal is seen as soon as a success and an earlier panel is
    // not taken for the new answer.
    auto redeem = [&](const std::string& code) {
        const int okBefore = panel.promocodeOkPanel->view.appearCount;
        const int notOkBefore = panel.promocodeNotOkPanel->view.appearCount;
        panel.promocodeInput->SetText(code);
        MenuHarness::Press(panel.promoButton);
        EXPECT_TRUE(h.WaitForServer([&] {
            h.Step();
            return panel.promocodeOkPanel->view.appearCount + panel.promocodeNotOkPanel->view.appearCount >
                   okBefore + notOkBefore;
        }));
        return panel.promocodeOkPanel->view.appearCount > okBefore;
    };
    // The blanks around the code must not make it invalid.
    EXPECT_TRUE(redeem("  NIGHTCHIME "));
    ASSERT_TRUE(h.WaitForServer([&] { return h.owner->gameServerData.moneyOnAccount == coins + 100; }));
    EXPECT_EQ(h.ServerRecord().value("moneyOnAccount", -1), coins + 100);
    // 3 tickets at the start and 3 from the code.
    EXPECT_EQ(h.ServerRecord().value("ticketsOnAccount", -1), 3 + 3);

    // Listed in the server data now: refused without asking.
    EXPECT_FALSE(redeem("NIGHTCHIME"));
    EXPECT_FALSE(redeem("NO_SUCH_CODE"));
    // Fetches the record again, so the amount compared is the server's after both refusals.
    h.FetchServer();
    EXPECT_EQ(h.owner->gameServerData.moneyOnAccount, coins + 100);
}

TEST_F(SettingsTest, DeletingTheAccountRemovesItOnTheServerAndAFreshOneCanRegister) {
    MenuHarness h;
    SettingsPanelView& panel = OpenPanel(h);
    // Kept before the deletion, which resets the credentials to kNone.
    const int32_t uid = h.credentials->Uid();
    const int32_t password = h.credentials->Password();
    MenuHarness::Press(panel.DeleteButton);
    h.Step();
    ASSERT_TRUE(panel.deleteAccountPanel->Shown());
    MenuHarness::Press(panel.deleteAccountPanel->plate->FindAs<Button>("deleteAccountPanelConfirm"));
    ASSERT_TRUE(h.WaitForServer([&] { return h.owner->fullReload; }));
    EXPECT_EQ(h.credentials->Uid(), AccountCredentials::kNone);

    // The old account is gone on the server.
    auto old = std::make_shared<MemoryAccountCredentials>();
    old->SetUid(uid);
    old->SetPassword(password);
    {
        // Puts the old account's credentials in force for this block only, so the registration
        // below does not run with them.
        AccountCredentials::Installation oldInstalled(old);
        std::string failure;
        bool answered = false;
        auto fetch = NewRequest<FetchGameServer>(true);
        fetch->OnFail([&](const std::string& error) { failure = error; });
        // OnResolved comes after a failure too and so ends the wait; whether the request failed is
        // read from failure.
        fetch->OnResolved([&](const std::string&) { answered = true; });
        ASSERT_TRUE(h.WaitForServer([&] { return answered; }));
        EXPECT_FALSE(failure.empty());
    }

    const std::string fresh = NewRequest<RegisterUser>(false)->SendWebRequestHttpClient();
    EXPECT_NE(std::atoi(fresh.c_str()), uid);
    // atoi gives 0 for text that is no number. An error message would pass the comparison with the
    // old uid, and this check catches it.
    EXPECT_GT(std::atoi(fresh.c_str()), 0);
}

TEST_F(SettingsTest, TakingTheServersCopyDeletesTheLocalFileAndRestarts) {
    MenuHarness h;
    SettingsPanelView& panel = OpenPanel(h);
    // Gives the local data a change, so that there is a file worth dropping.
    h.owner->gameClientData.likedStories.push_back("NIGHTCHIME");
    ASSERT_TRUE(ClientDataService::SaveDataNow(RecordToJsonText(h.owner->gameClientData)));
    ASSERT_TRUE(ClientDataService::HasClientData());
    MenuHarness::Press(panel.syncButton);
    h.Step();
    MenuHarness::Press(panel.syncPanel->plate->FindAs<Button>("syncPanelConfirm"));
    // Writes may still be under way in the background. Without this wait the file could be looked
    // for before they are done.
    ClientDataService::WaitForPendingWrites();
    EXPECT_FALSE(ClientDataService::HasClientData());
    // The flag asks for the restart, in which the data is loaded afresh.
    EXPECT_TRUE(h.owner->fullReload);
}

}  // namespace
}  // namespace lumen::menu_test
