/*
 * Keeps each setting twice: in a static field, which the getters read, and under a key in the
 * store for the next run. Init must come first, because without a store the setters change memory
 * only. A setter updates the field before it saves, so a failed save costs a warning and the new
 * value still holds for this run.
 */
#include "account/settings_data.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "platform/settings_store.h"

namespace lumen {
namespace {

constexpr const char* kSound = "soundSetting";
constexpr const char* kMusic = "musicSetting";
constexpr const char* kTexture = "textureSetting";
constexpr const char* kTextType = "textTypeSetting";
constexpr const char* kNotification = "notificationSetting";
constexpr const char* kAnimation = "animationSetting";
constexpr const char* kLanguage = "language";

// Whatever is stored other than 1 counts as off, the -1 of StoreSwitch included. A missing key is
// only set here; Init saves once after all the reads.
bool ReadSwitch(SettingsStore& store, const char* key) {
    if (store.HasKey(key)) return store.GetInt(key, 1) == 1;
    store.SetInt(key, 1);
    return true;
}

}  // namespace

bool SettingsData::IsKnownLanguage(std::string_view code) {
    return std::find(kLanguageCodes.begin(), kLanguageCodes.end(), code) != kLanguageCodes.end();
}

void SettingsData::Init(SettingsStore& store, std::string_view systemLanguage) {
    store_ = &store;
    m_soundSetting = ReadSwitch(store, kSound);
    m_musicSetting = ReadSwitch(store, kMusic);
    m_textureSetting = ReadSwitch(store, kTexture);
    m_textTypeSetting = ReadSwitch(store, kTextType);
    m_notificationSetting = ReadSwitch(store, kNotification);
    m_animationSetting = ReadSwitch(store, kAnimation);

    // A system language of "de" stays "de", while "fr" is not among the six codes and becomes
    // "en".
    const std::string fallback = IsKnownLanguage(systemLanguage) ? std::string(systemLanguage) : std::string("en");
    if (!store.HasKey(kLanguage)) {
        store.SetString(kLanguage, fallback);
    } else if (!IsKnownLanguage(store.GetString(kLanguage))) {
        // A hand-edited or damaged value: every look-up would miss and show Russian.
        DebugLog::Warning("settings: unknown language \"" + store.GetString(kLanguage).substr(0, 16) + "\", using \"" +
                          fallback + "\"");
        store.SetString(kLanguage, fallback);
    }
    m_language = store.GetString(kLanguage, fallback);
    if (Status saved = store.Save(); !saved) DebugLog::Warning(saved.error());
}

// Lets go of the store without touching its keys, so the next Init reads the saved values again.
// Setters called in between no longer reach it.
void SettingsData::Reset() {
    store_ = nullptr;
    m_soundSetting = m_musicSetting = m_textureSetting = m_textTypeSetting = true;
    m_notificationSetting = m_animationSetting = true;
    m_language = "ru";
}

// Off is written as -1, not 0. Without a store the call does nothing, and the caller's field
// already holds the new value.
void SettingsData::StoreSwitch(const char* key, bool on) {
    if (!store_) return;
    store_->SetInt(key, on ? 1 : -1);
    if (Status saved = store_->Save(); !saved) DebugLog::Warning(saved.error());
}

void SettingsData::soundSetting(bool on) {
    m_soundSetting = on;
    StoreSwitch(kSound, on);
}

void SettingsData::musicSetting(bool on) {
    m_musicSetting = on;
    StoreSwitch(kMusic, on);
}

void SettingsData::textureSetting(bool on) {
    m_textureSetting = on;
    StoreSwitch(kTexture, on);
}

void SettingsData::textTypeSetting(bool on) {
    m_textTypeSetting = on;
    StoreSwitch(kTextType, on);
}

void SettingsData::notificationSetting(bool on) {
    m_notificationSetting = on;
    StoreSwitch(kNotification, on);
}

// An unknown code leaves both memory and store as they were; at most its first 16 bytes go into
// the warning.
void SettingsData::languageSetting(std::string_view code) {
    if (!IsKnownLanguage(code)) {
        DebugLog::Warning("settings: unknown language \"" + std::string(code.substr(0, 16)) + "\" refused");
        return;
    }
    m_language = std::string(code);
    if (store_) {
        store_->SetString(kLanguage, m_language);
        if (Status saved = store_->Save(); !saved) DebugLog::Warning(saved.error());
    }
}

}  // namespace lumen
