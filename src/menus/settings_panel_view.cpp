/*
 * Builds the settings panel of the main menu and wires it to its view model. Presses go down to
 * viewModel, or to the VK and Google sign-in components, and results come back as events that show
 * marks, rewrite texts or bring up a small popup. The handlers share the element pointers that
 * Build fills, so Build has to finish before the model raises anything. Subscribing alone delivers
 * no values: they arrive when Start or Show calls Initialize. Sign-in state and the promotion row
 * have no event here, so Update polls them while the panel is visible.
 */
#include "menus/settings_panel_view.h"

#include "account/user_data_manager.h"
#include "menus/menu_style.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_input_field.h"
#include "startup/localization_service.h"

namespace lumen {
namespace {

using namespace menu_style;

// Rows are placed by offsets from the plate's centre, so with a height of 1780 a y has to stay
// within 890 either way: the title sits at 820, the close button at -800.
constexpr Vec2 kPlateSize = {1000.0f, 1780.0f};
constexpr float kRightColumn = 330.0f;

// The position is the language index shared with the model: 0 for Russian, 1 for English, up to 5
// for Portuguese. The order has to match LanguageCodeToInt, or a saved language would select the
// wrong row.
const char* const kLanguageNames[] = {"Русский", "English", "Deutsch", "Español", "Türkçe", "Português"};

/// A label on the left of a row.
TextElement& AddRowLabel(Element& plate, Captions& captions, const std::string& name, const std::string& key, float y) {
    TextElement& text = AddCaption(plate, captions, name, key, 44.0f, {-150.0f, y}, {600.0f, 90.0f});
    text.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    return text;
}

}  // namespace

SettingsPanelView::SettingsPanelView(MenuTabContext& context, SettingsServices services)
    : viewModel(std::move(services)),
      captions_(context.captions),
      scheduler_(context.scheduler),
      clock_(context.clock) {
    Build(context);
    // The view follows its model from the start, whether shown or not.
    viewModel.OnSoundChanged.Subscribe([this](bool on) { soundOn->SetVisible(on); });
    viewModel.OnMusicChanged.Subscribe([this](bool on) { musicOn->SetVisible(on); });
    viewModel.OnTextureChanged.Subscribe([this](bool on) { textureOn->SetVisible(on); });
    viewModel.OnTextTypeChanged.Subscribe([this](bool on) { textTypeOn->SetVisible(on); });
    viewModel.OnNotificationChanged.Subscribe([this](bool on) { notificationOn->SetVisible(on); });
    viewModel.OnUIDChanged.Subscribe([this](const std::string& text) { SetText(AccountID, text); });
    viewModel.OnCacheSizeChanged.Subscribe([this](const std::string& text) { SetText(cacheText, text); });
    // These events carry no state to keep, so they show a popup for a second instead of changing
    // the panel.
    viewModel.OnShowPromoOk.Subscribe([this] { ShowGameObjectForASecond(*promocodeOkPanel); });
    viewModel.OnShowPromoNotOk.Subscribe([this] { ShowGameObjectForASecond(*promocodeNotOkPanel); });
    viewModel.OnShowCacheCleared.Subscribe([this] { ShowGameObjectForASecond(*cacheClearingPanel); });
    viewModel.OnUIDCopied.Subscribe([this] { ShowGameObjectForASecond(*uidCopyPanel); });
    viewModel.OnLanguageChanged.Subscribe([this](int32_t index) { OnLanguageChanged(index); });

    // The refusal handlers hold only a weak reference to alive_, which dies with the view. A
    // refusal that arrives later finds it expired and does not touch this.
    std::weak_ptr<int> alive = alive_;
    auto refused = [this, alive](const std::string&) {
        if (!alive.expired()) ShowSignInRefused();
    };
    vkAuth.onRefused = refused;
    gpAuth.onRefused = refused;
    // Listening starts after onRefused is set, so a refusal cannot arrive before there is a
    // handler for it.
    vkAuth.OnEnable();
    gpAuth.OnEnable();
}

SettingsPanelView::~SettingsPanelView() {
    vkAuth.OnDisable();
    gpAuth.OnDisable();
}

void SettingsPanelView::Build(MenuTabContext& context) {
    // The veil goes under the parent of the tab's panel when there is one, so it stretches over
    // the parent's area and not just the tab's. Without a parent the tab's panel holds it.
    Element& parent = context.panel.Parent() ? *context.panel.Parent() : context.panel;
    auto& veil = parent.Add<ImageElement>();
    veil.SetName("settingsPanel");
    veil.Stretch();
    veil.SetColor(kVeil);
    veil.SetVisible(false);
    root = &veil;
    Captions& captions = context.captions;

    auto& plate = AddPlate(veil, "plate", {0.5f, 0.5f}, {0.0f, 0.0f}, kPlateSize, kPlate);
    AddCaption(plate, captions, "title", "Настройки", 64.0f, {0.0f, 820.0f}, {900.0f, 100.0f}, kGold);

    AccountID = &AddText(plate, "AccountID", 36.0f, {-130.0f, 720.0f}, {700.0f, 80.0f}, kDimText);
    // The id line is data, so characters that look like markup are shown as they are.
    AccountID->SetRichText(false);
    AccountID->SetAutoSize(22.0f);
    copyButton = &AddButton(plate, captions, "copyUidButton", "Копировать", {0.5f, 0.5f}, {kRightColumn, 720.0f},
                            {260.0f, 80.0f}, nullptr, kQuietButton, kText);
    copyButton->AddListener([this] { CopyUIDClipboard(); });

    // Here on is the address of the view's mark pointer, filled while the row is built, and
    // command is the model method that the toggle calls. A new switch needs an entry here, a mark
    // pointer and a subscription in the constructor.
    struct Switch {
        const char* name;
        const char* key;
        Element** on;
        void (SettingsViewModel::*command)();
    };
    const Switch switches[] = {
        {"sound", "Звук", &soundOn, &SettingsViewModel::SoundSwitch},
        {"music", "Музыка", &musicOn, &SettingsViewModel::MusicSwitch},
        {"texture", "Высокое качество графики", &textureOn, &SettingsViewModel::TextureSwitch},
        {"textType", "Печать текста", &textTypeOn, &SettingsViewModel::TextTypeSwitch},
        {"notification", "Уведомления", &notificationOn, &SettingsViewModel::NotificationSwitch},
    };
    // The rows step down by 95: 610, 515, 420, 325 and 230. The next step would be 135, where the
    // language row stands, so a sixth switch means moving everything below.
    float y = 610.0f;
    for (const Switch& entry : switches) {
        AddRowLabel(plate, captions, std::string(entry.name) + "Label", entry.key, y);
        Button& toggle = AddButton(plate, captions, std::string(entry.name) + "Switch", "", {0.5f, 0.5f},
                                   {kRightColumn, y}, {200.0f, 80.0f}, nullptr, kQuietButton, kText);
        // The "on" mark: the knob on the right in gold; off leaves the plain dark switch.
        auto& knob = AddPlate(toggle, "on", {1.0f, 0.5f}, {-50.0f, 0.0f}, {90.0f, 70.0f}, kGold);
        *entry.on = &knob;
        // The member pointer is copied for the lambda, because the switches array is local to
        // Build and gone by the time of a press.
        auto command = entry.command;
        // The press leaves the mark alone. It changes when the model raises its event, so it shows
        // the stored setting.
        toggle.AddListener([this, command] { (viewModel.*command)(); });
        y -= 95.0f;
    }

    AddRowLabel(plate, captions, "languageLabel", "Язык", 135.0f);
    auto& selector = plate.Add<Dropdown>(42.0f);
    selector.SetName("languageSelector");
    selector.Place({0.5f, 0.5f}, {260.0f, 135.0f}, {400.0f, 90.0f});
    selector.SetColor(kPlateLight);
    selector.Caption().SetColor(kText);
    selector.SetListColors(Color::FromRgba8(30, 24, 48, 250), kQuietButton);
    selector.SetOptions({std::begin(kLanguageNames), std::end(kLanguageNames)});
    // The event's argument is dropped; LanguageChanged reads the value from the selector itself.
    selector.ValueChanged.Subscribe([this](int) { LanguageChanged(); });
    languageSelector = &selector;

    // The key is empty because the caption includes the cache size: the label comes back through
    // cacheText and OnCacheSizeChanged fills it. A press only opens the question; clearing starts
    // from its confirm button.
    cacheButton = &AddButton(plate, captions, "cacheButton", "", {0.5f, 0.5f}, {0.0f, 30.0f}, {860.0f, 90.0f},
                             &cacheText, kQuietButton, kText);
    cacheButton->AddListener([this] { ClearCachePanel(true); });

    // The field and its button share this parent, so one SetVisible call hides the whole promotion
    // row.
    auto& promo = plate.Add<Element>("promocodePanel");
    promo.Place({0.5f, 0.5f}, {0.0f, -75.0f}, {860.0f, 90.0f});
    promocodePanel = &promo;
    auto& input = promo.Add<TextInputField>(40.0f);
    input.SetName("promocodeInput");
    input.Place({0.5f, 0.5f}, {-150.0f, 0.0f}, {540.0f, 90.0f});
    input.SetColor(kPlateLight);
    // The limit applies to the typed text before CheckPromoCode trims it, so spaces around a code
    // use up part of the 32.
    input.SetMaxLength(32);
    input.Label().SetColor(kText);
    input.Placeholder().SetColor(kDimText);
    captions.Add(input.Placeholder(), "Промокод");
    promocodeInput = &input;
    promoButton =
        &AddButton(promo, captions, "promocodeButton", "Активировать", {1.0f, 0.5f}, {-150.0f, 0.0f}, {300.0f, 90.0f});
    promoButton->AddListener([this] { CheckPromoCode(); });

    // The sign-in captions start empty; RefreshSignIns writes them, choosing between the offer and
    // the linked text.
    VkLogin = &AddButton(plate, captions, "VkLogin", "", {0.5f, 0.5f}, {0.0f, -180.0f}, {860.0f, 90.0f}, &vkText_,
                         Color::FromRgba8(70, 110, 190, 255), kText);
    VkLogin->AddListener([this] { vkAuth.StartOAuth(); });
    GpLogin = &AddButton(plate, captions, "GpLogin", "", {0.5f, 0.5f}, {0.0f, -280.0f}, {860.0f, 90.0f}, &gpText_,
                         Color::FromRgba8(60, 140, 100, 255), kText);
    GpLogin->AddListener([this] { gpAuth.StartOAuth(); });
    auto& apple = plate.Add<Element>("AppleSet");
    apple.Place({0.5f, 0.5f}, {0.0f, -380.0f}, {860.0f, 90.0f});
    AppleSet = &apple;
    AppleLogin = &AddButton(apple, captions, "AppleLogin", "", {0.5f, 0.5f}, {0.0f, 0.0f}, {860.0f, 90.0f}, &appleText_,
                            Color::FromRgba8(20, 20, 20, 255), kText);
    AppleSet->SetVisible(viewModel.Services().appleSignInSupported);

    syncButton = &AddButton(plate, captions, "syncButton", "Загрузить данные с сервера", {0.5f, 0.5f}, {0.0f, -480.0f},
                            {860.0f, 90.0f}, nullptr, kQuietButton, kText);
    syncButton->AddListener([this] { SyncPanel(true); });
    DeleteButton = &AddButton(plate, captions, "DeleteButton", "Удалить аккаунт", {0.5f, 0.5f}, {0.0f, -580.0f},
                              {860.0f, 90.0f}, nullptr, Color::FromRgba8(120, 40, 50, 255), kText);
    DeleteButton->AddListener([this] { DeleteAccountPanel(true); });
    // Both community buttons stand at the same place, y -680. OnLanguageChanged shows one and
    // hides the other.
    VkGroupLink = &AddButton(plate, captions, "VkGroupLink", "Мы ВКонтакте", {0.5f, 0.5f}, {0.0f, -680.0f},
                             {860.0f, 90.0f}, nullptr, kQuietButton, kText);
    VkGroupLink->AddListener([this] { OpenLink(kVkGroupLink); });
    InstaGroupLink = &AddButton(plate, captions, "InstaGroupLink", "Мы в Instagram", {0.5f, 0.5f}, {0.0f, -680.0f},
                                {860.0f, 90.0f}, nullptr, kQuietButton, kText);
    InstaGroupLink->AddListener([this] { OpenLink(kInstaGroupLink); });
    closeButton =
        &AddButton(plate, captions, "settingsCloseButton", "Закрыть", {0.5f, 0.5f}, {0.0f, -800.0f}, {420.0f, 100.0f});
    closeButton->AddListener([this] { Hide(); });

    // The short confirmations, then the questions (on top of the plate).
    auto note = [&](const char* name, const char* key) {
        return std::make_unique<MenuPopup>(veil, captions, scheduler_, clock_, name, key, Vec2{820.0f, 320.0f});
    };
    promocodeOkPanel = note("promocodeOkPanel", "Промокод активирован!");
    promocodeNotOkPanel = note("promocodeNotOkPanel", "Промокод не подходит или уже использован");
    cacheClearingPanel = note("cacheClearingPanel", "Кэш очищен");
    uidCopyPanel = note("uidCopyPanel", "ID скопирован");

    // This helper adds no closing of its own, so a callback that should end the question has to
    // hide it itself.
    auto question = [&](const char* name, const char* key, const char* confirmKey, std::function<void()> confirm,
                        std::function<void()> cancel) {
        auto popup = std::make_unique<MenuPopup>(veil, captions, scheduler_, clock_, name, key, Vec2{900.0f, 640.0f});
        popup->AddButton(std::string(name) + "Confirm", confirmKey, {-210.0f, 50.0f}, std::move(confirm));
        popup->AddButton(std::string(name) + "Cancel", "Отмена", {210.0f, 50.0f}, std::move(cancel), {380.0f, 120.0f},
                         kQuietButton);
        return popup;
    };
    cacheClearQuestionPanel = question(
        "cacheClearQuestionPanel", "Очистить кэш? Истории и картинки загрузятся заново.", "Очистить",
        [this] {
            // The question is told to go before ClearCache runs, because clearing brings up the
            // "cache cleared" note.
            ClearCachePanel(false);
            ClearCache();
        },
        [this] { ClearCachePanel(false); });
    // Confirm does not hide this question: the model goes on to delete the local data and load the
    // start scene.
    syncPanel = question(
        "syncPanel", "Загрузить данные с сервера? Игра перезапустится с сохранённым на сервере прогрессом.",
        "Загрузить", [this] { viewModel.SyncServerToLocal(); }, [this] { SyncPanel(false); });
    deleteAccountPanel = question(
        "deleteAccountPanel", "Удалить аккаунт? Прогресс, монеты и покупки будут потеряны навсегда.", "Удалить",
        [this] {
            DeleteAccountPanel(false);
            viewModel.DeleteAccount();
        },
        [this] { DeleteAccountPanel(false); });
    signInRefusedPanel =
        std::make_unique<MenuPopup>(veil, captions, scheduler_, clock_, "signInRefusedPanel", kSignInRefused);
    // The button keeps a plain pointer to the popup, so signInRefusedPanel must go on owning it
    // for as long as the button can be pressed.
    MenuPopup* refusedPanel = signInRefusedPanel.get();
    signInRefusedPanel->AddButton("signInRefusedOk", "Хорошо", {0.0f, 50.0f},
                                  [refusedPanel] { refusedPanel->Disappear(); });
}

// Brings the still hidden panel in line with the stored settings; Show repeats this at each
// opening.
void SettingsPanelView::Start() { viewModel.Initialize(); }

// The destructor makes the same calls, so when both run OnDisable is called twice on each
// component.
void SettingsPanelView::OnDestroy() {
    vkAuth.OnDisable();
    gpAuth.OnDisable();
}

void SettingsPanelView::Update(const FrameTime&) {
    if (!Shown()) return;
    RefreshSignIns();
    promocodePanel->SetVisible(viewModel.PromoCodeEnabled());
}

// An empty id gives an enabled button with the sign-in text, a filled one a disabled button with
// the linked text. Without a UserDataManager all three count as not linked. Texts are looked up on
// each call, so after a language change the next Update rewrites them.
void SettingsPanelView::RefreshSignIns() {
    const UserDataManager* owner = UserDataManager::singleton;
    auto show = [](Button* button, TextElement* text, bool linked, const char* enabledKey, const char* linkedKey) {
        button->SetInteractable(!linked);
        SetText(text, LocalizationService::GetText(linked ? linkedKey : enabledKey));
    };
    show(VkLogin, vkText_, owner && !owner->profilePrivateData.vk_id.empty(), "Войти с помощью VK ID",
         "Вы вошли с помощью VK ID");
    show(GpLogin, gpText_, owner && !owner->profilePrivateData.gp_id.empty(), "Войти с помощью Google",
         "Вы вошли с помощью Google");
    show(AppleLogin, appleText_, owner && !owner->profilePrivateData.apple_id.empty(), "Войти с помощью Apple",
         "Вы вошли с помощью Apple");
    AppleSet->SetVisible(viewModel.Services().appleSignInSupported);
}

void SettingsPanelView::Show() {
    root->SetVisible(true);
    // Initialize also measures the cache folders on disk, so opening the panel takes longer with a
    // large cache.
    viewModel.Initialize();
    // The polled parts are refreshed here as well, so they are right at once and do not wait for
    // the next Update.
    RefreshSignIns();
    promocodePanel->SetVisible(viewModel.PromoCodeEnabled());
}

void SettingsPanelView::Hide() {
    // An open list is folded first, so the next Show does not start with it unfolded.
    if (languageSelector->IsOpen()) languageSelector->Close();
    root->SetVisible(false);
}

bool SettingsPanelView::Shown() const { return root->Visible(); }

void SettingsPanelView::ClearCache() { viewModel.ClearCache(); }

void SettingsPanelView::ClearCachePanel(bool show) {
    show ? cacheClearQuestionPanel->Appear() : cacheClearQuestionPanel->Disappear();
}

void SettingsPanelView::SyncPanel(bool show) { show ? syncPanel->Appear() : syncPanel->Disappear(); }

void SettingsPanelView::DeleteAccountPanel(bool show) {
    show ? deleteAccountPanel->Appear() : deleteAccountPanel->Disappear();
}

void SettingsPanelView::CheckPromoCode() {
    // Codes are typed by hand: spaces around them are never part of a code.
    std::string code = promocodeInput->Text();
    // For "  AB12 " first is 2 and last is 5, so substr(2, 4) gives "AB12". Text of blanks alone
    // gives npos, becomes empty and is dropped without a message.
    const size_t first = code.find_first_not_of(" \t");
    const size_t last = code.find_last_not_of(" \t");
    code = first == std::string::npos ? std::string() : code.substr(first, last - first + 1);
    if (code.empty()) return;
    viewModel.CheckPromoCode(code);
}

// The displayed text is passed with its "UID: " prefix; the model strips it before copying.
void SettingsPanelView::CopyUIDClipboard() { viewModel.CopyUIDClipboard(AccountID->Text()); }

void SettingsPanelView::OpenLink(const std::string& link) { viewModel.OpenLink(link); }

// A choice in the list goes to the model, which stores it and raises the event that ends in
// OnLanguageChanged below.
void SettingsPanelView::LanguageChanged() { viewModel.LanguageChanged(languageSelector->Value()); }

void SettingsPanelView::OnLanguageChanged(int32_t langCode) {
    // Setting the value silently breaks the circle: a notification here would call LanguageChanged
    // again, which raises this same event.
    languageSelector->SetValueWithoutNotify(langCode);
    // Index 0 is Russian, which gets the VK link; other languages get the Instagram one.
    VkGroupLink->SetVisible(langCode == 0);
    InstaGroupLink->SetVisible(langCode != 0);
}

void SettingsPanelView::ShowGameObjectForASecond(MenuPopup& _Panel) { scheduler_.Start(ShowForASecond(&_Panel)); }

// A coroutine run by the scheduler: the caller goes on at the wait, and the popup is hidden when
// the second is over. The pointer is used again then, so the popup has to outlive the wait.
Routine SettingsPanelView::ShowForASecond(MenuPopup* panel) {
    panel->Appear();
    co_await WaitSeconds(1.0);
    panel->Disappear();
}

void SettingsPanelView::ShowSignInRefused() {
    // The popup is built on the settings veil, which may be hidden when the answer comes, so the
    // panel is opened first.
    if (!Shown()) Show();
    signInRefusedPanel->Appear();
}

std::function<std::unique_ptr<ISettingsPanel>(MenuTabContext&)> SettingsPanel::Factory(
    std::function<SettingsServices()> services) {
    // The services function is kept by value and called anew for each panel. An empty one gives
    // default services, which the model's null checks allow for.
    return [services](MenuTabContext& context) -> std::unique_ptr<ISettingsPanel> {
        SettingsPanelView& view =
            context.scene.Add<SettingsPanelView>(context, services ? services() : SettingsServices{});
        return std::make_unique<SettingsPanel>(view);
    };
}

}  // namespace lumen
