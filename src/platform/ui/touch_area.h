// An invisible rectangle that reports what pointers do on it: the story screen's tap area, a
// mini-game's board. Presses, releases, clicks and drags are raised as events with the
// pointer's data (positions in canvas units).
#pragma once

#include "platform/event.h"
#include "platform/ui/element.h"
#include "platform/ui/input_system.h"

namespace lumen {

class TouchArea : public Element {
public:
    TouchArea() : Element("TouchArea") { SetInputTarget(true); }

    Event<const PointerEventData&> Pressed;
    Event<const PointerEventData&> Released;
    /// A press released on the area without dragging.
    Event<const PointerEventData&> Clicked;
    Event<const PointerEventData&> DragBegan;
    Event<const PointerEventData&> Dragged;
    Event<const PointerEventData&> DragEnded;

    /// Off: the area still catches pointers (nothing under it gets them) but raises nothing.
    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }

    bool HandlesPress() const override { return true; }
    bool HandlesDrag() const override { return true; }
    void OnPointerDown(PointerEventData& e) override {
        if (Live()) Pressed.Raise(e);
    }
    void OnPointerUp(PointerEventData& e) override {
        if (Live()) Released.Raise(e);
    }
    void OnPointerClick(PointerEventData& e) override {
        if (Live()) Clicked.Raise(e);
    }
    void OnBeginDrag(PointerEventData& e) override {
        if (Live()) DragBegan.Raise(e);
    }
    void OnDrag(PointerEventData& e) override {
        if (Live()) Dragged.Raise(e);
    }
    void OnEndDrag(PointerEventData& e) override {
        if (Live()) DragEnded.Raise(e);
    }

private:
    bool Live() const { return enabled_ && InteractableInHierarchy(); }
    bool enabled_ = true;
};

}  // namespace lumen
