// What every view of the story scene is given when it is made: the scheduler its routines run
// on, the clock they read frame times from, the typed asset look-ups, the player's settings and
// the translated texts. Nothing here is owned.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "gameplay/scene_settings.h"
#include "gameplay/scene_texts.h"
#include "platform/game_clock.h"
#include "platform/scheduler.h"
#include "state/character.h"

namespace lumen {

class AssetService;
class LoadingService;

struct ViewContext {
    Scheduler* scheduler = nullptr;
    const GameClock* clock = nullptr;
    AssetService* assets = nullptr;
    const ISceneSettings* settings = nullptr;
    const ISceneTexts* texts = nullptr;
    /// Whether the player's data are loaded (sounds and music play regardless without them).
    std::function<bool()> hasPlayerData;
    /// A story character by name or alias (none when there is no such character).
    std::function<const Character*(const std::string&)> findCharacter;
    /// The scene's loader, for pictures outside the episode's set (achievement icons).
    LoadingService* loader = nullptr;

    float DeltaTime() const { return clock ? float(clock->deltaTime()) : 0.0f; }
    std::string Text(const std::string& key) const { return texts ? texts->GetText(key) : key; }
    bool SoundOn() const { return !HasPlayerData() || !settings || settings->SoundOn(); }
    bool MusicOn() const { return !HasPlayerData() || !settings || settings->MusicOn(); }
    bool HasPlayerData() const { return hasPlayerData ? hasPlayerData() : false; }
};

/// s = 3t² − 2t³ on t clamped to [0, 1].
inline float Smoothstep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// Frame times are summed in floats and rarely land exactly on a duration: a phase counts as
/// over when it is this close to its end.
inline constexpr float kTimeAllowance = 1e-4f;
inline bool Before(float elapsed, float duration) { return elapsed < duration - kTimeAllowance; }

/// An easing curve from [0, 1] to a value.
using EasingCurve = std::function<float(float)>;

}  // namespace lumen
