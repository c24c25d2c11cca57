/*
 * Plays keyed clips on the parent element. SetTrigger picks a clip and sets its starting pose,
 * Tick adds the frame's time and has Apply write the track values, and the end of the clip raises
 * Finished. The elapsed time counts up in both directions; a reversed run just reads the tracks
 * from the end.
 */
#include "platform/ui/animator.h"

#include <algorithm>

#include "platform/ui/frame_time.h"

namespace lumen {

float AnimationTrack::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const AnimationKey& a = keys[i - 1];
        const AnimationKey& b = keys[i];
        if (time > b.time) continue;
        const float span = b.time - a.time;
        float t = span > 0.0f ? (time - a.time) / span : 1.0f;
        if (smooth) t = t * t * (3.0f - 2.0f * t);
        return a.value + (b.value - a.value) * t;
    }
    return keys.back().value;
}

Animator::Animator() : Element("Animator") { SetSizeDelta({0, 0}); }

bool Animator::SetTrigger(const std::string& trigger) {
    auto it = clips_.find(trigger);
    if (it == clips_.end()) return false;
    current_ = trigger;
    playing_ = true;
    elapsed_ = 0.0f;
    reversed_ = false;
    if (it->second.alternate) {
        // The flag is kept per trigger and flips at each start, finished or not: the first run
        // goes forwards, the second backwards.
        bool& next = reversedNext_[trigger];
        reversed_ = next;
        next = !next;
    }
    // Sets the starting pose now instead of leaving the old one until the next Tick.
    Apply(reversed_ ? it->second.duration : 0.0f);
    return true;
}

// Ends through Tick, so the final pose and the Finished event come as in a normal run.
void Animator::Finish() {
    if (!playing_) return;
    elapsed_ = clips_[current_].duration;
    FrameTime none;
    Tick(none);
}

void Animator::Apply(float time) {
    Element* target = Parent();
    auto it = clips_.find(current_);
    if (!target || it == clips_.end()) return;
    for (const AnimationTrack& track : it->second.tracks) {
        const float v = track.Evaluate(time);
        // Read again for each track, so an OffsetY track keeps the x that an OffsetX track has
        // just set.
        Vec2 p = target->AnchoredPosition();
        Vec2 s = target->Scale();
        switch (track.property) {
            case AnimatedProperty::OffsetX:
                p.x = v;
                target->SetAnchoredPosition(p);
                break;
            case AnimatedProperty::OffsetY:
                p.y = v;
                target->SetAnchoredPosition(p);
                break;
            case AnimatedProperty::ScaleX:
                s.x = v;
                target->SetScale(s);
                break;
            case AnimatedProperty::ScaleY:
                s.y = v;
                target->SetScale(s);
                break;
            case AnimatedProperty::Scale: target->SetScale(v); break;
            case AnimatedProperty::Rotation: target->SetRotation(v); break;
            case AnimatedProperty::Opacity: target->SetOpacity(v); break;
            case AnimatedProperty::GroupAlpha: target->SetGroupAlpha(v); break;
        }
    }
}

void Animator::Tick(const FrameTime& time) {
    if (!playing_) return;
    auto it = clips_.find(current_);
    if (it == clips_.end()) {
        playing_ = false;
        return;
    }
    elapsed_ += time.deltaTime;
    const float duration = it->second.duration;
    const float t = std::min(elapsed_, duration);
    // Reversed, a clip of 2 seconds is read at 1.5 after 0.5 seconds; the clamp above makes it end
    // exactly at 0.
    Apply(reversed_ ? duration - t : t);
    if (elapsed_ < duration) RequestFrame();  // a clip may hold still between its keys
    if (elapsed_ >= duration) {
        // Stopped before the event and with the name copied, so a handler may call SetTrigger and
        // start another clip.
        playing_ = false;
        const std::string name = current_;
        Finished.Raise(name);
    }
}

}  // namespace lumen
