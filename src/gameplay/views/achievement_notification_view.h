// The card that proposes an achievement: it opens with a small animation and stays until the
// player taps it.
#pragma once

#include <memory>
#include <optional>

#include "gameplay/scene_player_data.h"
#include "gameplay/views/view_context.h"
#include "platform/event.h"
#include "platform/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

// The element pointers are set in the constructor and point into the tree under `parent`, which
// must stay alive for as long as the view uses them.
class AchievementNotificationView {
public:
    AchievementNotificationView(const ViewContext& context, Element& parent);

    Button* _backgroundButton = nullptr;
    ImageElement* _root = nullptr;
    Element* _titleRect = nullptr;
    TextElement* _titleText = nullptr;
    Element* _iconRect = nullptr;
    ImageElement* _iconImage = nullptr;
    Element* _nameRect = nullptr;
    TextElement* _nameText = nullptr;
    // The durations are in seconds; the start values after them describe the closed pose that
    // SetState blends from.
    float _openDuration = 0.5f;
    float _closeDuration = 0.25f;
    float _rootFadeDuration = 0.1f;
    float _iconStartScale = 0.7f;
    float _iconStartAngle = -8.0f;
    float _titleStartOffsetY = 60.0f;
    float _nameStartOffsetY = -60.0f;
    Event<> Closed;
    // Resting positions of the title and the name, valid once _targetsCached is true.
    Vec2 _titleTarget;
    Vec2 _nameTarget;
    bool _targetsCached = false;
    bool _closeRequested = false;
    RoutineHandle _playRoutine;

    /// Plays the card of an achievement; none shows nothing.
    void Play(const std::optional<AchievementCard>& achievement);
    // Only leaves a mark: PlayRoutine looks at it after the opening animation, so a request made
    // during the opening takes effect when that ends.
    void RequestClose() { _closeRequested = true; }
    // Stays true through the closing animation, until just before Closed is raised.
    bool IsShowing() const { return _playRoutine.IsRunning(); }

    void SetState(float v);

private:
    Routine PlayRoutine(AchievementCard achievement);
    Routine Animate(float from, float to, float duration);
    Routine FadeRoot(float from, float to, float duration);

    ViewContext context_;
    Element* card_ = nullptr;
    RoutineHandle _rootFade;
    // Its number is never read; only its lifetime matters, as the sign for the icon's load
    // callback that the view still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
