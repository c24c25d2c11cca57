// The story scene's texts through the program's localization service.
#pragma once

#include "gameplay/scene_texts.h"
#include "startup/localization_service.h"

namespace lumen {

// Holds no data of its own: calls go straight to LocalizationService, which is used without an
// instance, so separate adapters work on the same sheets and translations.
class LocalizationTexts : public ISceneTexts {
public:
    std::string GetText(const std::string& key) const override { return LocalizationService::GetText(key); }
    void AddSheet(const std::string& sheetText, const std::string& sheetId) override {
        LocalizationService::AddSheet(sheetText, sheetId);
    }
    void RemoveSheet(const std::string& sheetId) override { LocalizationService::RemoveSheet(sheetId); }
};

}  // namespace lumen
