// The settings panel of the main menu: the switches with their "on" marks, the readable account
// id with its copy button, the cache text and its clearing, the promotion code, the language
// drop-down, the sign-ins, taking the server's copy, account deletion and the community links,
// with the small confirmations and questions that go with them.
#pragma once

#include <memory>
#include <string>

#include "menus/menu_popup.h"
#include "menus/menu_tabs.h"
#include "menus/settings_view_model.h"
#include "platform/routine.h"
#include "platform/ui/scene_object.h"
#include "server/o_auth.h"

namespace lumen {

class Dropdown;
class TextInputField;

class SettingsPanelView : public SceneObject {
public:
    static constexpr const char* kVkGroupLink = "https://vk.com/lumenhall";
    static constexpr const char* kInstaGroupLink = "https://www.instagram.com/lumenhall";
    /// What the player is told when the server refused a sign-in.
    static constexpr const char* kSignInRefused =
        "Не удалось войти: ссылка для входа недействительна, устарела или уже использована. Попробуйте ещё раз.";

    SettingsPanelView(MenuTabContext& context, SettingsServices services);
    ~SettingsPanelView() override;

    void Start() override;
    void Update(const FrameTime& time) override;
    void OnDestroy() override;

    /// Shows the panel (Initialize runs every time).
    void Show();
    void Hide();
    bool Shown() const;

    void ClearCache();
    void ClearCachePanel(bool show);
    void SyncPanel(bool show);
    void DeleteAccountPanel(bool show);
    void CheckPromoCode();
    void CopyUIDClipboard();
    void OpenLink(const std::string& link);
    void LanguageChanged();
    void OnLanguageChanged(int32_t langCode);
    void ShowGameObjectForASecond(MenuPopup& _Panel);

    /// A sign-in deep link refused by the server.
    void ShowSignInRefused();

    TextElement* AccountID = nullptr;
    Element *soundOn = nullptr, *musicOn = nullptr, *textureOn = nullptr, *textTypeOn = nullptr,
            *notificationOn = nullptr;
    TextElement* cacheText = nullptr;
    TextInputField* promocodeInput = nullptr;
    Element* promocodePanel = nullptr;
    std::unique_ptr<MenuPopup> cacheClearingPanel, deleteAccountPanel, promocodeOkPanel, promocodeNotOkPanel,
        uidCopyPanel, cacheClearQuestionPanel, syncPanel, signInRefusedPanel;
    Dropdown* languageSelector = nullptr;
    Button *VkLogin = nullptr, *GpLogin = nullptr, *AppleLogin = nullptr;
    Element* AppleSet = nullptr;
    Button *DeleteButton = nullptr, *VkGroupLink = nullptr, *InstaGroupLink = nullptr;
    Button *closeButton = nullptr, *copyButton = nullptr, *cacheButton = nullptr, *syncButton = nullptr,
           *promoButton = nullptr;
    SettingsViewModel viewModel;

    /// The sign-in components of the VK and Google buttons (listening while the panel lives).
    OAuth vkAuth{loginType::VK};
    OAuth gpAuth{loginType::GPLAY};

    Element* root = nullptr;

private:
    void Build(MenuTabContext& context);
    Routine ShowForASecond(MenuPopup* panel);
    void RefreshSignIns();

    Captions& captions_;
    Scheduler& scheduler_;
    const GameClock& clock_;
    TextElement *vkText_ = nullptr, *gpText_ = nullptr, *appleText_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// The menu's handle on the panel (the scene owns the panel itself).
class SettingsPanel : public ISettingsPanel {
public:
    explicit SettingsPanel(SettingsPanelView& view) : view_(view) {}
    void Open() override { view_.Show(); }
    SettingsPanelView& View() { return view_; }

    /// The factory the program installs in MenuEnvironment::panels.settings.
    static std::function<std::unique_ptr<ISettingsPanel>(MenuTabContext&)> Factory(
        std::function<SettingsServices()> services);

private:
    SettingsPanelView& view_;
};

}  // namespace lumen
