// The story scene's settings read from the settings store: on exactly when the key holds 1 (or is absent).
#pragma once

#include "gameplay/scene_settings.h"
#include "platform/settings_store.h"

namespace lumen {

class StoreSceneSettings : public ISceneSettings {
public:
    explicit StoreSceneSettings(const SettingsStore& store) : store_(store) {}
    bool SoundOn() const override { return store_.GetInt("soundSetting", 1) == 1; }
    bool MusicOn() const override { return store_.GetInt("musicSetting", 1) == 1; }
    bool TextTypingOn() const override { return store_.GetInt("textTypeSetting", 1) == 1; }
    bool TextureOn() const override { return store_.GetInt("textureSetting", 1) == 1; }

private:
    const SettingsStore& store_;
};

}  // namespace lumen
