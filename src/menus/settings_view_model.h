// The settings panel's model: the switches, the language, the readable account id, the cache,
// promotion codes, taking the server's copy of the player data, deleting the account and the
// community links. The view subscribes to its events; every command is bound to a control.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace lumen {

class Clipboard;
struct MenuData;

/// What the settings need of the program around them.
struct SettingsServices {
    /// The local asset cache (game_cache in the data folder).
    std::filesystem::path assetCacheFolder;
    /// The platform's download cache; none on the desktop.
    std::filesystem::path downloadCacheFolder;
    Clipboard* clipboard = nullptr;
    /// Opens an external link (the server links' opener when empty).
    std::function<void(const std::string&)> openLink;
    /// Whether the platform has Sign in with Apple.
    bool appleSignInSupported = false;
    /// The menu data (for PromoCodeEnabled).
    std::function<const MenuData*()> menu;
};

class SettingsViewModel {
public:
    explicit SettingsViewModel(SettingsServices services);
    ~SettingsViewModel();

    Event<bool> OnSoundChanged, OnMusicChanged, OnTextureChanged, OnTextTypeChanged, OnNotificationChanged;
    Event<const std::string&> OnUIDChanged, OnCacheSizeChanged;
    Event<int32_t> OnLanguageChanged;
    Event<> OnShowPromoOk, OnShowPromoNotOk, OnShowCacheCleared, OnUIDCopied;

    /// The cache text and the account id, then every switch and the language as they are.
    void Initialize();
    void SoundSwitch();
    void MusicSwitch();
    void TextureSwitch();
    void TextTypeSwitch();
    /// Turning notifications off also cancels every scheduled reminder.
    void NotificationSwitch();
    /// 0..5 sets the language (anything else keeps it); every text on screen, shown or hidden,
    /// is told to update.
    void LanguageChanged(int32_t newLanguage);
    static int32_t LanguageCodeToInt(const std::string& languageCode);

    void ClearCache();
    void UpdateCacheText();
    /// The bytes of every file below the cache folders.
    uint64_t CacheBytes() const;
    void CheckPromoCode(const std::string& code);
    /// Puts `uid` without "UID: " on the clipboard.
    void CopyUIDClipboard(const std::string& uid);
    void UpdateUID();
    std::string GetReadableUID() const;
    /// The readable id of an account number on a server id.
    static std::string ReadableUID(int32_t uid, const std::string& serverId);
    /// The local user data file goes and start-up runs again, taking everything from the server.
    void SyncServerToLocal();
    void DeleteAccount();
    /// `link` is a localization key whose text is an http or https address.
    void OpenLink(const std::string& link);

    bool PromoCodeEnabled() const;
    const SettingsServices& Services() const { return services_; }

    static const std::vector<std::string>& Adjectives();
    static const std::vector<std::string>& Nouns();

private:
    SettingsServices services_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool promoPending_ = false;
};

}  // namespace lumen
