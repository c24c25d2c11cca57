/*
 * Carries one element from pick-up to drop, driven by one touch sample per call. held_ is the
 * state kept between calls: Began sets it, Moved drags it, and Ended clears it and measures the
 * distance to the target.
 */
#include "minigames/drag_rule.h"

#include "platform/ui/element.h"

namespace lumen {

void DragRule::Update(const TouchSample& touch) {
    using Phase = TouchSample::Phase;
    switch (touch.phase) {
        case Phase::Began:
            if (held_ || !draggable) return;
            for (Element* element : draggable()) {
                if (element && (element->WorldPosition() - touch.position).Length() <= touchDistance) {
                    held_ = element;
                    if (onPickUp) onPickUp(*element);
                    return;
                }
            }
            return;
        case Phase::Moved:
            // The element's position becomes the touch's, so the offset at pick-up is not kept.
            if (held_) held_->SetWorldPosition(touch.position);
            return;
        case Phase::Ended: {
            Element* let = held_;
            // Cleared before onDrop, because the games' callbacks destroy the element.
            held_ = nullptr;
            if (!let || !target) return;
            const float d = (let->WorldPosition() - target->WorldPosition()).Length();
            if (strictDrop ? d < dropDistance : d <= dropDistance) {
                if (onDrop) onDrop(*let);
            }
            return;
        }
        case Phase::None:
        case Phase::Stationary: return;
    }
}

}  // namespace lumen
