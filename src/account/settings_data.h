// The player's settings: sound, music, high-quality graphics, typewriter text, notifications
// and language. They live in the settings store and are read into memory once at start-up;
// setting one stores it at once. Main thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumen {

class SettingsStore;

class SettingsData {
public:
    /// The language codes by the settings' language index.
    static constexpr std::array<std::string_view, 6> kLanguageCodes = {"ru", "en", "de", "es", "tr", "pt"};

    /// Reads every setting from `store` (which must outlive the run or the next Init/Reset):
    /// a switch is on exactly when its key holds 1, a missing one is set on; a missing or
    /// unknown language becomes `systemLanguage`. What was set is stored and saved.
    static void Init(SettingsStore& store, std::string_view systemLanguage);
    /// Forgets the store (the values go back to their defaults).
    static void Reset();

    static bool soundSetting() { return m_soundSetting; }
    static void soundSetting(bool on);
    static bool musicSetting() { return m_musicSetting; }
    static void musicSetting(bool on);
    static bool textureSetting() { return m_textureSetting; }
    static void textureSetting(bool on);
    static bool textTypeSetting() { return m_textTypeSetting; }
    static void textTypeSetting(bool on);
    static const std::string& languageSetting() { return m_language; }
    /// Refused (with a warning) unless it is one of the six codes.
    static void languageSetting(std::string_view code);
    static bool notificationSetting() { return m_notificationSetting; }
    static void notificationSetting(bool on);
    static bool animationSetting() { return m_animationSetting; }

    static bool IsKnownLanguage(std::string_view code);

private:
    static void StoreSwitch(const char* key, bool on);

    static inline bool m_soundSetting = true;
    static inline bool m_musicSetting = true;
    static inline bool m_textureSetting = true;
    static inline bool m_textTypeSetting = true;
    static inline std::string m_language = "ru";
    static inline bool m_notificationSetting = true;
    static inline bool m_animationSetting = true;
    static inline SettingsStore* store_ = nullptr;
};

}  // namespace lumen
