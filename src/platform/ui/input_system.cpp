/*
 * Turns raw pointer, wheel and key input into calls on elements, followed by events for
 * subscribers. A press looks up its targets once and stores them under the pointer's id; moves and
 * the release then go to those targets, wherever the pointer is by then. Targets are held weakly,
 * so an element destroyed in the middle of a press is simply skipped. Keys and text go to the
 * focused element instead, and held keys are tracked so that each can be released once.
 */
#include "platform/ui/input_system.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/element.h"

namespace lumen {
namespace {

std::shared_ptr<Element> SharedOf(Element* e) { return e ? e->weak_from_this().lock() : nullptr; }

// Starts with the element itself and climbs through its parents, so a press on a label inside a
// button can find the button. Gives null when nothing was hit or no element on the way qualifies.
template <class Pred>
std::shared_ptr<Element> NearestUp(const std::shared_ptr<Element>& from, Pred pred) {
    for (Element* e = from.get(); e; e = e->Parent()) {
        if (pred(*e)) return SharedOf(e);
    }
    return nullptr;
}

}  // namespace

// Searches from the last canvas to the first, since the last is drawn on top, and stops at the
// first hit. On a miss the element stays null but the last canvas is still reported, so that
// events over empty space have canvas coordinates.
InputSystem::HitResult InputSystem::HitTest(Vec2 screenPx) const {
    HitResult r;
    if (!canvasSource_) return r;
    const auto canvases = canvasSource_();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        if (!c || !c->Visible()) continue;
        if (auto hit = c->HitTest(c->ScreenToCanvas(screenPx))) {
            r.element = std::move(hit);
            r.canvas = c;
            r.canvasRef = c->weak_from_this().lock();
            return r;
        }
    }
    if (!canvases.empty() && canvases.back()) {
        r.canvas = canvases.back();
        r.canvasRef = r.canvas->weak_from_this().lock();
    }
    return r;
}

PointerEventData InputSystem::MakeData(int id, const Pointer& p, Vec2 screenPx, Vec2 previousPx) const {
    PointerEventData d;
    d.pointerId = id;
    d.button = p.button;
    d.screenPosition = screenPx;
    // The raw canvas pointer is used only while its weak reference is alive; otherwise positions
    // and delta fall back to screen pixels.
    d.canvas = p.canvasRef.expired() ? nullptr : p.canvas;
    d.dragging = p.dragging;
    d.hit = p.hit.lock().get();
    if (d.canvas) {
        d.position = d.canvas->ScreenToCanvas(screenPx);
        d.pressPosition = d.canvas->ScreenToCanvas(p.pressScreenPosition);
        // Both points are converted before subtracting, which puts the movement in canvas units.
        // Passing the same point twice, as a press does, gives a zero delta.
        d.delta = d.position - d.canvas->ScreenToCanvas(previousPx);
    } else {
        d.position = screenPx;
        d.pressPosition = p.pressScreenPosition;
        d.delta = screenPx - previousPx;
    }
    return d;
}

void InputSystem::PointerDown(int id, Vec2 screenPx, int button) {
    ++eventCount_;
    if (id == kMousePointer) {
        mousePosition_ = screenPx;
        if (button >= 0 && button < 3) mouseButtons_[button] = true;
        // Only the left button presses elements; the others are just held.
        if (button != 0 || pointers_.contains(id)) return;
    } else if (pointers_.contains(id)) {
        // A touch id that is already down has its old press ended without a click first, so its
        // element gets its up and cancel before the new press starts.
        Release(id, screenPx, false);
    }
    Pointer p;
    p.button = button;
    p.screenPosition = p.pressScreenPosition = screenPx;
    HitResult hr = HitTest(screenPx);
    p.canvas = hr.canvas;
    p.canvasRef = hr.canvasRef;
    p.hit = hr.element;
    auto press = NearestUp(hr.element, [](Element& e) { return e.HandlesPress(); });
    auto drag = NearestUp(hr.element, [](Element& e) { return e.HandlesDrag(); });
    // This runs on each press that gets this far, so pressing where nothing accepts the focus
    // clears it. Focus handlers run before the element's OnPointerDown.
    SetFocus(NearestUp(hr.element, [](Element& e) { return e.AcceptsFocus() && e.InteractableInHierarchy(); }));
    p.pressTarget = press;
    p.dragTarget = drag;
    // Stored before the press handlers run, so a handler asking for the pointer's position finds
    // it down.
    pointers_[id] = p;
    PointerEventData d = MakeData(id, p, screenPx, screenPx);
    if (press) press->OnPointerDown(d);
    PointerPressed.Raise(d);
}

void InputSystem::PointerMove(int id, Vec2 screenPx) {
    ++eventCount_;
    if (id == kMousePointer) mousePosition_ = screenPx;
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    const Vec2 previous = p.screenPosition;
    p.screenPosition = screenPx;
    // The distance is measured from the press, not from the last move, so slow movement adds up.
    // With the default threshold of 10, moving exactly 10 pixels to the right already counts. The
    // flag is set even without a drag target, which later rules out a tap.
    if (!p.movedBeyondThreshold && (screenPx - p.pressScreenPosition).Length() >= dragThreshold_) {
        p.movedBeyondThreshold = true;
        auto drag = p.dragTarget.lock();
        if (drag) {
            p.dragging = true;
            auto press = p.pressTarget.lock();
            PointerEventData d = MakeData(id, p, screenPx, previous);
            if (press && press != drag) {
                // The drag belongs to someone else (a list under a button): the press is off.
                p.pressTarget.reset();
                press->OnPressCancelled(d);
            }
            // The drag starts where the press was, so the first movement is not lost.
            PointerEventData begin = MakeData(id, p, p.pressScreenPosition, p.pressScreenPosition);
            drag->OnBeginDrag(begin);
        }
    }
    // The move that crosses the threshold gets here too, so the target receives OnBeginDrag and
    // then OnDrag from the same call.
    if (p.dragging) {
        if (auto drag = p.dragTarget.lock()) {
            PointerEventData d = MakeData(id, p, screenPx, previous);
            drag->OnDrag(d);
        }
    }
}

void InputSystem::PointerUp(int id, Vec2 screenPx, int button) {
    ++eventCount_;
    if (id == kMousePointer) {
        mousePosition_ = screenPx;
        if (button >= 0 && button < 3) mouseButtons_[button] = false;
        auto it = pointers_.find(id);
        // Releasing the right button while the left one holds a press must not end that press.
        if (it == pointers_.end() || it->second.button != button) return;
    }
    if (!pointers_.contains(id)) return;
    // The release position is handled as a move first, so a jump past the threshold becomes a drag
    // instead of a click. It also leaves the release with a zero delta.
    PointerMove(id, screenPx);
    Release(id, screenPx, true);
}

// Ends one pointer: the pressed element hears first, then the drag target, then the subscribers.
// Without allowClick the press is cancelled and subscribers hear nothing.
void InputSystem::Release(int id, Vec2 screenPx, bool allowClick) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer p = it->second;
    // The entry is copied and removed before any handler runs, so handlers already see this
    // pointer as up.
    pointers_.erase(it);
    PointerEventData d = MakeData(id, p, screenPx, p.screenPosition);
    auto press = p.pressTarget.lock();
    if (press) {
        press->OnPointerUp(d);
        if (!allowClick) {
            press->OnPressCancelled(d);
        } else if (!p.dragging) {
            // A click needs the release over the pressed element (or something inside it).
            HitResult now = HitTest(screenPx);
            Element* under = now.element.get();
            if (under && (under == press.get() || under->IsDescendantOf(press.get()))) {
                press->OnPointerClick(d);
            } else {
                press->OnPressCancelled(d);
            }
        }
    }
    if (p.dragging) {
        if (auto drag = p.dragTarget.lock()) drag->OnEndDrag(d);
    }
    if (allowClick) {
        PointerReleased.Raise(d);
        if (!p.movedBeyondThreshold) Tapped.Raise(d);
    }
}

// The wheel needs no pressed pointer: the target is found afresh under the given position, and the
// turn is dropped when nothing there handles scrolling.
void InputSystem::Scroll(Vec2 screenPx, Vec2 notches) {
    ++eventCount_;
    HitResult hr = HitTest(screenPx);
    auto target = NearestUp(hr.element, [](Element& e) { return e.HandlesScroll(); });
    if (!target) return;
    PointerEventData d;
    d.pointerId = kMousePointer;
    d.screenPosition = screenPx;
    d.canvas = hr.canvas;
    d.position = hr.canvas ? hr.canvas->ScreenToCanvas(screenPx) : screenPx;
    d.scrollDelta = notches;
    d.hit = hr.element.get();
    target->OnScroll(d);
}

void InputSystem::CancelAll() {
    ++eventCount_;
    // The ids are copied first because Release erases from the map, which would break a loop
    // running over it.
    std::vector<int> ids;
    for (const auto& [id, p] : pointers_) ids.push_back(id);
    for (int id : ids) Release(id, pointers_[id].screenPosition, false);
    for (bool& b : mouseButtons_) b = false;
    // A key held when the focus went never sends its release: let it go here.
    const std::vector<Key> held = std::move(heldKeys_);
    // The list is empty before the first release is announced, so subscribers do not find the
    // remaining keys still held.
    heldKeys_.clear();
    for (Key key : held) KeyReleased.Raise(KeyEventData{key, false});
}

// A hidden element keeps its focus but is not reported, so it gets no keys until it is visible
// again.
Element* InputSystem::Focused() const {
    auto f = focused_.lock();
    return f && f->VisibleInHierarchy() ? f.get() : nullptr;
}

void InputSystem::SetFocus(const std::shared_ptr<Element>& element) {
    auto old = focused_.lock();
    if (old == element) return;
    // Changed before the callbacks, so both elements see the new focus when they ask.
    focused_ = element;
    if (old) old->OnFocusChanged(false);
    if (element) element->OnFocusChanged(true);
    // Raised only between some focus and none; going straight from one text field to another
    // leaves text entry running.
    if (bool(old) != bool(element)) TextEntryWanted.Raise(bool(element));
}

void InputSystem::TextInput(const std::string& utf8) {
    ++eventCount_;
    if (Element* f = Focused()) {
        // Holds the element alive through its own handler, even if that handler removes it from
        // its parent.
        auto keep = f->weak_from_this().lock();
        f->OnTextInput(utf8);
    }
}

void InputSystem::KeyDown(Key key, bool repeat) {
    ++eventCount_;
    if (Element* f = Focused()) {
        auto keep = f->weak_from_this().lock();
        f->OnKeyDown(key);
    }
    // A repeated press does not add the key twice, so a single KeyUp clears it. Subscribers see
    // the key as held by the time KeyPressed is raised.
    if (!KeyHeld(key)) heldKeys_.push_back(key);
    KeyPressed.Raise(KeyEventData{key, repeat});
}

void InputSystem::KeyUp(Key key) {
    ++eventCount_;
    auto it = std::find(heldKeys_.begin(), heldKeys_.end(), key);
    // A key that CancelAll has already let go is not announced again when its real release
    // arrives.
    if (it == heldKeys_.end()) return;
    heldKeys_.erase(it);
    KeyReleased.Raise(KeyEventData{key, false});
}

bool InputSystem::KeyHeld(Key key) const {
    return std::find(heldKeys_.begin(), heldKeys_.end(), key) != heldKeys_.end();
}

bool InputSystem::IsTouching() const {
    return mouseButtons_[0] || mouseButtons_[1] || mouseButtons_[2] || TouchCount() > 0;
}

bool InputSystem::MouseButtonHeld(int button) const { return button >= 0 && button < 3 && mouseButtons_[button]; }

int InputSystem::TouchCount() const {
    int n = 0;
    for (const auto& [id, p] : pointers_) n += id != kMousePointer ? 1 : 0;
    return n;
}

std::optional<int> InputSystem::FirstPointerId() const {
    if (pointers_.empty()) return std::nullopt;
    // The map is sorted by id, so the first entry has the lowest one, and the mouse at -1 precedes
    // touches numbered from 0.
    return pointers_.begin()->first;
}

std::optional<Vec2> InputSystem::PointerScreenPosition(int id) const {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return std::nullopt;
    return it->second.screenPosition;
}

}  // namespace lumen
