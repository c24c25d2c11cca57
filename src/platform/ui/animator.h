// Animator triggers: named one-shot animations of an element's offset, scale, rotation and
// opacity. SetTrigger("switch") plays the clip bound to "switch"; a clip marked alternate
// plays backwards every second time (show / hide with one trigger). Add it as a child of the
// element it moves; it runs on scaled game time while visible.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/ui/element.h"

namespace lumen {

enum class AnimatedProperty { OffsetX, OffsetY, ScaleX, ScaleY, Scale, Rotation, Opacity, GroupAlpha };

struct AnimationKey {
    float time = 0.0f;
    float value = 0.0f;
};

struct AnimationTrack {
    AnimatedProperty property = AnimatedProperty::Opacity;
    std::vector<AnimationKey> keys;  // in time order
    bool smooth = true;              // smoothstep between keys, else straight lines

    float Evaluate(float time) const;
};

struct AnimationClip {
    float duration = 0.0f;
    std::vector<AnimationTrack> tracks;
    bool alternate = false;
};

class Animator : public Element {
public:
    Animator();

    void AddClip(std::string trigger, AnimationClip clip) { clips_[std::move(trigger)] = std::move(clip); }
    /// Plays the trigger's clip from its start (a running clip is replaced). Unknown triggers
    /// do nothing. Returns whether a clip started.
    bool SetTrigger(const std::string& trigger);
    bool IsPlaying() const { return playing_; }
    const std::string& CurrentTrigger() const { return current_; }
    /// Jumps a running clip to its end.
    void Finish();

    /// Raised with the trigger's name when its clip ends.
    Event<const std::string&> Finished;

    void Tick(const FrameTime& time) override;

private:
    void Apply(float time);

    std::map<std::string, AnimationClip> clips_;
    std::map<std::string, bool> reversedNext_;
    std::string current_;
    bool playing_ = false;
    bool reversed_ = false;
    float elapsed_ = 0.0f;
};

}  // namespace lumen
