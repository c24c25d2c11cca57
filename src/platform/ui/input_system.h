// Pointer input: the mouse acts as one touch (pointer id kMousePointer), real touches come
// with their own ids. Presses, clicks, drags and wheel turns are delivered to the elements
// under the pointer (buttons, scroll views) and announced to subscribers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/event.h"
#include "platform/ui/vec2.h"

namespace lumen {

class Canvas;
class Element;

/// The keys text entry and the games need; everything else is Other.
enum class Key { Backspace, Delete, Enter, Escape, Tab, Left, Right, Home, End, Up, Down, Space, Other };

struct KeyEventData {
    Key key = Key::Other;
    /// A press the system repeats while the key is held.
    bool repeat = false;
};

struct PointerEventData {
    int pointerId = 0;
    int button = 0;       // mouse button (0 left, 1 right, 2 middle); 0 for touches
    Vec2 screenPosition;  // pixels, y down from the top
    Vec2 position;        // canvas units of `canvas` (y up)
    Vec2 pressPosition;   // canvas units where the press began
    Vec2 delta;           // canvas units since the previous event of this pointer
    Vec2 scrollDelta;     // wheel notches (y up is away from the user)
    bool dragging = false;
    Canvas* canvas = nullptr;  // the canvas the pointer was resolved against
    Element* hit = nullptr;    // the element under the pointer when the event began, if any
};

class InputSystem {
public:
    static constexpr int kMousePointer = -1;

    /// The canvases that take input, in drawing order (the last one is on top).
    void SetCanvasSource(std::function<std::vector<Canvas*>()> source) { canvasSource_ = std::move(source); }

    // Fed by a back end (or a test script), in screen pixels.
    void PointerDown(int pointerId, Vec2 screenPx, int button = 0);
    void PointerMove(int pointerId, Vec2 screenPx);
    void PointerUp(int pointerId, Vec2 screenPx, int button = 0);
    void Scroll(Vec2 screenPx, Vec2 notches);
    /// Ends every pointer without clicks and releases every held key (window lost focus,
    /// scene change).
    void CancelAll();
    /// Typed text (UTF-8) and keys go to the focused element; every key is also announced to
    /// the subscribers of KeyPressed (games listen there, whatever has the focus).
    void TextInput(const std::string& utf8);
    void KeyDown(Key key, bool repeat = false);
    void KeyUp(Key key);
    bool KeyHeld(Key key) const;

    /// Raised for every key press (repeats included) after the focused element had it, and for
    /// every release of a held key.
    Event<const KeyEventData&> KeyPressed;
    Event<const KeyEventData&> KeyReleased;

    /// The element with the keyboard focus, if any.
    Element* Focused() const;
    void SetFocus(const std::shared_ptr<Element>& element);
    void ClearFocus() { SetFocus(nullptr); }
    /// Raised with true when an element takes the focus and false when none has it (the back
    /// end starts and stops the system's text entry).
    Event<bool> TextEntryWanted;

    /// Any of the three mouse buttons held, or at least one touch.
    bool IsTouching() const;
    /// Input events delivered so far (presses, moves, releases, wheel, keys, text).
    uint64_t EventCount() const { return eventCount_; }
    bool MouseButtonHeld(int button) const;
    int TouchCount() const;
    /// The pointer that is down with the lowest id (the mouse before touches); nullopt when none.
    std::optional<int> FirstPointerId() const;
    /// Where a pointer is now (screen pixels); nullopt when it is not down.
    std::optional<Vec2> PointerScreenPosition(int pointerId) const;
    std::optional<Vec2> MouseScreenPosition() const { return mousePosition_; }

    /// Movement in screen pixels after which a press becomes a drag.
    float DragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float px) { dragThreshold_ = px; }

    /// Raised for every press and release, after the elements had theirs.
    Event<const PointerEventData&> PointerPressed;
    Event<const PointerEventData&> PointerReleased;
    /// A press released without turning into a drag, wherever it was.
    Event<const PointerEventData&> Tapped;

private:
    struct Pointer {
        int button = 0;
        Vec2 screenPosition;
        Vec2 pressScreenPosition;
        std::weak_ptr<Element> hit;
        std::weak_ptr<Element> pressTarget;
        std::weak_ptr<Element> dragTarget;
        Canvas* canvas = nullptr;
        std::weak_ptr<Element> canvasRef;
        bool dragging = false;
        bool movedBeyondThreshold = false;
    };
    struct HitResult {
        std::shared_ptr<Element> element;
        Canvas* canvas = nullptr;
        std::shared_ptr<Element> canvasRef;
    };
    HitResult HitTest(Vec2 screenPx) const;
    PointerEventData MakeData(int id, const Pointer& p, Vec2 screenPx, Vec2 previousPx) const;
    void Release(int id, Vec2 screenPx, bool allowClick);

    std::weak_ptr<Element> focused_;
    std::function<std::vector<Canvas*>()> canvasSource_;
    std::map<int, Pointer> pointers_;
    std::vector<Key> heldKeys_;
    bool mouseButtons_[3] = {false, false, false};
    uint64_t eventCount_ = 0;
    std::optional<Vec2> mousePosition_;
    float dragThreshold_ = 10.0f;
};

}  // namespace lumen
