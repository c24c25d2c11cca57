// A scroll view: a clipping viewport over a content element that the player drags. When the
// drag ends the content glides on with its velocity, slowing down, and springs back inside
// the viewport (elastic), stops at its edges (clamped) or goes anywhere (unrestricted).
// Motion uses unscaled time, so a list scrolls while game time is paused.
#pragma once

#include "platform/event.h"
#include "platform/ui/element.h"

namespace lumen {

enum class ScrollMovement { Unrestricted, Elastic, Clamped };

class ScrollView : public Element {
public:
    ScrollView();

    Element& Viewport() { return *viewport_; }
    Element& Content() { return *content_; }
    const Element& Content() const { return *content_; }

    void SetHorizontal(bool on) { horizontal_ = on; }
    void SetVertical(bool on) { vertical_ = on; }
    bool Horizontal() const { return horizontal_; }
    bool Vertical() const { return vertical_; }
    void SetMovement(ScrollMovement m) { movement_ = m; }
    ScrollMovement Movement() const { return movement_; }
    void SetElasticity(float seconds) { elasticity_ = seconds; }
    void SetInertia(bool on) { inertia_ = on; }
    /// Fraction of the velocity kept after one second of gliding.
    void SetDecelerationRate(float rate) { decelerationRate_ = rate; }
    float DecelerationRate() const { return decelerationRate_; }
    /// Canvas units per wheel notch.
    void SetScrollSensitivity(float units) { scrollSensitivity_ = units; }

    /// Content units per second.
    Vec2 Velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool IsDragging() const { return dragging_; }

    /// The content's anchored position.
    Vec2 ContentPosition() const;
    void SetContentPosition(Vec2 p);
    /// 0..1 on each axis: 0 is the left / bottom end, 1 the right / top end.
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);

    /// Raised with the normalized position whenever the content moves.
    Event<Vec2> ValueChanged;

    bool HandlesDrag() const override { return true; }
    bool HandlesScroll() const override { return true; }
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void Tick(const FrameTime& time) override;

private:
    struct Bounds {
        Vec2 min, max;
    };
    Bounds ViewBounds() const;
    Bounds ContentBounds() const;
    /// How far the content must move (in viewport space) to be back inside, after moving by delta.
    Vec2 CalculateOffset(Vec2 delta) const;
    void MoveContentTo(Vec2 position);
    Vec2 ViewportPoint(const PointerEventData& e) const;

    std::shared_ptr<Element> viewport_;
    std::shared_ptr<Element> content_;
    bool horizontal_ = false;
    bool vertical_ = true;
    ScrollMovement movement_ = ScrollMovement::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 60.0f;

    Vec2 velocity_;
    bool dragging_ = false;
    Vec2 dragStartPointer_;
    Vec2 dragStartContent_;
    Vec2 previousPosition_;
    bool havePrevious_ = false;
};

}  // namespace lumen
