// The dragging rule the drag games share: when the first touch begins and nothing is held, the
// first draggable element (in list order) within the touch distance of it is picked up; while
// the touch moves the element follows it; when it ends, an element within the drop distance of
// the target is dropped into it. Elements let go elsewhere stay where they are.
#pragma once

#include <functional>
#include <vector>

#include "minigames/first_touch.h"

namespace lumen {

class Element;

class DragRule {
public:
    float touchDistance = 0.0f;
    float dropDistance = 0.0f;
    /// True: dropped when strictly closer than dropDistance; false: also at exactly that distance.
    bool strictDrop = false;
    Element* target = nullptr;
    /// The elements that may be picked up now, in list order.
    std::function<std::vector<Element*>()> draggable;
    std::function<void(Element&)> onPickUp;
    /// The element was let go over the target; it is no longer held.
    std::function<void(Element&)> onDrop;

    void Update(const TouchSample& touch);
    Element* Held() const { return held_; }
    /// Lets go of the element without a drop (it is about to go).
    void Release() { held_ = nullptr; }

private:
    Element* held_ = nullptr;
};

}  // namespace lumen
