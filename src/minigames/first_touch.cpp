/*
 * Derives touch phases by comparing the pointer's position with that of the previous read. One
 * pointer id is followed until its position is no longer available, and the next call may pick up
 * a new one.
 */
#include "minigames/first_touch.h"

#include "platform/ui/canvas.h"
#include "platform/ui/input_system.h"

namespace lumen {

TouchSample FirstTouch::Read(const InputSystem& input, const Canvas& canvas) {
    using Phase = TouchSample::Phase;
    if (!id_) {
        std::optional<int> first = input.FirstPointerId();
        std::optional<Vec2> at = first ? input.PointerScreenPosition(*first) : std::nullopt;
        if (!at) return {};
        id_ = first;
        lastScreen_ = *at;
        last_ = canvas.ScreenToCanvas(*at);
        return {Phase::Began, last_};
    }
    std::optional<Vec2> at = input.PointerScreenPosition(*id_);
    if (!at) {
        id_.reset();
        return {Phase::Ended, last_};
    }
    // Compared in screen units, so a changed canvas scale alone is no move.
    if (at->x == lastScreen_.x && at->y == lastScreen_.y) return {Phase::Stationary, last_};
    lastScreen_ = *at;
    last_ = canvas.ScreenToCanvas(*at);
    return {Phase::Moved, last_};
}

}  // namespace lumen
