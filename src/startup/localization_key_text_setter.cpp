/*
 * Keeps a list of live setters, entered on construction and left on destruction, and translates
 * each one's text on request. The key is fixed on first use and every later update looks up that
 * same key, never the translation on screen.
 */
#include "startup/localization_key_text_setter.h"

#include <algorithm>
#include <vector>

#include "startup/localization_service.h"

namespace lumen {
namespace {

// Built on first use, so a setter created during static initialisation finds it ready.
std::vector<LocalizationKeyTextSetter*>& LiveSetters() {
    static std::vector<LocalizationKeyTextSetter*> setters;
    return setters;
}

}  // namespace

LocalizationKeyTextSetter::LocalizationKeyTextSetter(LocalizedTextTarget* text, std::string keyOverride_)
    : keyOverride(std::move(keyOverride_)), m_textComponent(text) {
    Register();
    LocalizationKeyTextSetter::UpdateLanguage();
}

LocalizationKeyTextSetter::LocalizationKeyTextSetter(NoText) { Register(); }

LocalizationKeyTextSetter::~LocalizationKeyTextSetter() {
    auto& setters = LiveSetters();
    setters.erase(std::remove(setters.begin(), setters.end(), this), setters.end());
}

void LocalizationKeyTextSetter::Register() { LiveSetters().push_back(this); }

void LocalizationKeyTextSetter::EnsureInitialized() {
    if (started) return;
    started = true;
    if (!m_textComponent) return;
    // Must be read before the first SetText, which overwrites the content that serves as the key.
    m_InitialKey = keyOverride.empty() ? m_textComponent->GetText() : keyOverride;
}

void LocalizationKeyTextSetter::UpdateLanguage() {
    EnsureInitialized();
    if (!m_textComponent) return;
    m_textComponent->SetText(LocalizationService::GetText(m_InitialKey));
}

void LocalizationKeyTextSetter::UpdateAll() {
    // A setter may create or destroy others while it updates: walk a copy, skip the gone.
    const std::vector<LocalizationKeyTextSetter*> snapshot = LiveSetters();
    for (LocalizationKeyTextSetter* setter : snapshot) {
        const auto& live = LiveSetters();
        // Compares addresses only, so a pointer to a destroyed setter is never followed.
        if (std::find(live.begin(), live.end(), setter) != live.end()) setter->UpdateLanguage();
    }
}

}  // namespace lumen
