// The player's settings that the story scene reads (all on unless the player switched them off).
#pragma once

namespace lumen {

class ISceneSettings {
public:
    virtual ~ISceneSettings() = default;
    virtual bool SoundOn() const = 0;
    virtual bool MusicOn() const = 0;
    /// Lines are typed out letter by letter.
    virtual bool TextTypingOn() const = 0;
    /// Animated (video) backgrounds.
    virtual bool TextureOn() const = 0;
};

/// Fixed values, for tools and tests.
class FixedSceneSettings : public ISceneSettings {
public:
    bool sound = true, music = true, textTyping = true, texture = true;
    bool SoundOn() const override { return sound; }
    bool MusicOn() const override { return music; }
    bool TextTypingOn() const override { return textTyping; }
    bool TextureOn() const override { return texture; }
};

}  // namespace lumen
