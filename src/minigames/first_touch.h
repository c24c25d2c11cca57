// The first touch as the touch games read it once per displayed frame: where it is (canvas
// units) and whether it began, moved, stayed or ended since the last frame. The mouse counts as
// a touch; a second finger is not followed; a touch taken away by the system (the window lost
// the focus) ends where it was last seen.
#pragma once

#include <optional>

#include "platform/ui/vec2.h"

namespace lumen {

class Canvas;
class InputSystem;

struct TouchSample {
    enum class Phase { None, Began, Moved, Stationary, Ended };
    Phase phase = Phase::None;
    /// Canvas (world) units.
    Vec2 position;
};

class FirstTouch {
public:
    TouchSample Read(const InputSystem& input, const Canvas& canvas);

private:
    std::optional<int> id_;
    Vec2 lastScreen_;
    Vec2 last_;
};

}  // namespace lumen
