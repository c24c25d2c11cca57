/*
 * Scrolls by changing the content's anchored position, whether the cause is a drag, the wheel, a
 * caller or the motion in Tick. CalculateOffset is the shared measure of how far the content lies
 * outside the view, and each movement mode uses it differently. OnBeginDrag stores the start that
 * OnDrag measures from; Tick samples a velocity while the drag lasts and spends it once OnEndDrag
 * has cleared dragging_. ValueChanged is raised only when the position really differs.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/frame_time.h"
#include "platform/ui/input_system.h"

namespace lumen {
namespace {

/// Critically damped approach of `current` to `target` (a spring that does not overshoot).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps omega finite when the elasticity is set to zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x): x = 1 gives 1 / 2.715 = 0.368. It stays within 0..1 for any x from 0
    // up, so a long frame cannot make the spring diverge.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // True when the output has reached or passed the target from either side; it then lands on the
    // target with no velocity left.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = dt > 0 ? (output - target) / dt : 0.0f;
    }
    return output;
}

/// Resistance when dragging past an edge: the further out, the less the content follows.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    // Grows towards viewSize without reaching it: 100 units out in a view of 200 gives (1 - 1 /
    // 1.275) * 200, about 43. The sign follows overStretching.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

}  // namespace

ScrollView::ScrollView() : Element("ScrollView") {
    SetInputTarget(true);
    viewport_ = std::make_shared<Element>("Viewport");
    Adopt(viewport_);
    viewport_->Stretch();
    viewport_->SetPivot({0, 1});
    viewport_->Stretch();
    viewport_->SetClipsChildren(true);
    content_ = std::make_shared<Element>("Content");
    viewport_->Adopt(content_);
    // Top-anchored, as wide as the viewport: the usual vertical list.
    content_->SetAnchors({0, 1}, {1, 1});
    content_->SetPivot({0, 1});
    content_->SetSizeDelta({0, 0});
    content_->SetAnchoredPosition({0, 0});
}

ScrollView::Bounds ScrollView::ViewBounds() const {
    const Rect r = viewport_->LocalRect();
    return {r.Min(), r.Max()};
}

ScrollView::Bounds ScrollView::ContentBounds() const {
    // Content corners in viewport space (the content may be scaled, not rotated).
    const AffineTransform t = content_->LocalTransform();
    const Rect r = content_->LocalRect();
    // The corners are sorted again below because a negative scale would swap them.
    Vec2 a = t.Apply(r.Min()), b = t.Apply(r.Max());
    Bounds bounds{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    // Content smaller than the view counts as the view's size, grown around its pivot.
    const Bounds view = ViewBounds();
    const Vec2 viewSize = view.max - view.min, size = bounds.max - bounds.min;
    const Vec2 pivot = content_->Pivot();
    if (size.x < viewSize.x) {
        const float excess = viewSize.x - size.x;
        bounds.min.x -= excess * pivot.x;
        bounds.max.x += excess * (1.0f - pivot.x);
    }
    // With pivot.y at 1, content 100 tall in a view of 300 gets all 200 added at the bottom.
    // Without this, a short list resting at the top would count as outside at the bottom edge and
    // be pushed to and fro.
    if (size.y < viewSize.y) {
        const float excess = viewSize.y - size.y;
        bounds.min.y -= excess * pivot.y;
        bounds.max.y += excess * (1.0f - pivot.y);
    }
    return bounds;
}

Vec2 ScrollView::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movement_ == ScrollMovement::Unrestricted) return offset;
    const Bounds view = ViewBounds();
    Bounds c = ContentBounds();
    c.min += delta;
    c.max += delta;
    // A disabled axis keeps a zero offset. ContentBounds is at least as large as the view, so only
    // one edge per axis can be inside the view at a time. With the view at 0..300 and content at
    // -500..290, offset.y is 10.
    if (horizontal_) {
        if (c.min.x > view.min.x)
            offset.x = view.min.x - c.min.x;
        else if (c.max.x < view.max.x)
            offset.x = view.max.x - c.max.x;
    }
    if (vertical_) {
        if (c.max.y < view.max.y)
            offset.y = view.max.y - c.max.y;
        else if (c.min.y > view.min.y)
            offset.y = view.min.y - c.min.y;
    }
    return offset;
}

Vec2 ScrollView::ContentPosition() const { return content_->AnchoredPosition(); }

void ScrollView::MoveContentTo(Vec2 position) {
    const Vec2 cur = content_->AnchoredPosition();
    // Drag, wheel and Tick all come through here, so a disabled axis holds its place whatever they
    // ask for.
    if (!horizontal_) position.x = cur.x;
    if (!vertical_) position.y = cur.y;
    if (position == cur) return;
    content_->SetAnchoredPosition(position);
    ValueChanged.Raise(NormalizedPosition());
}

// Unlike MoveContentTo, this moves disabled axes too. The velocity is left alone, so a glide goes
// on from the new place.
void ScrollView::SetContentPosition(Vec2 p) {
    if (p == content_->AnchoredPosition()) return;
    content_->SetAnchoredPosition(p);
    ValueChanged.Raise(NormalizedPosition());
}

Vec2 ScrollView::NormalizedPosition() const {
    const Bounds view = ViewBounds();
    const Bounds c = ContentBounds();
    Vec2 n;
    const float hx = (c.max.x - c.min.x) - (view.max.x - view.min.x);
    const float hy = (c.max.y - c.min.y) - (view.max.y - view.min.y);
    // Content 800 wide in a view of 300 leaves 500 to scroll; 125 hidden on the left gives 0.25.
    // With nothing to scroll, the answer is 0 or 1 instead of a division by almost zero.
    n.x = hx > 0.001f ? (view.min.x - c.min.x) / hx : (view.min.x > c.min.x ? 1.0f : 0.0f);
    n.y = hy > 0.001f ? (view.min.y - c.min.y) / hy : (view.min.y > c.min.y ? 1.0f : 0.0f);
    return n;
}

void ScrollView::SetNormalizedPosition(Vec2 n) {
    const Bounds view = ViewBounds();
    const Bounds c = ContentBounds();
    Vec2 pos = content_->AnchoredPosition();
    const float hx = (c.max.x - c.min.x) - (view.max.x - view.min.x);
    const float hy = (c.max.y - c.min.y) - (view.max.y - view.min.y);
    // Shifts the position by the gap between the wanted and the present lower bound. An axis
    // without hidden content stays put, and n is not clamped to 0..1.
    if (hx > 0) pos.x += (view.min.x - n.x * hx) - c.min.x;
    if (hy > 0) pos.y += (view.min.y - n.y * hy) - c.min.y;
    SetContentPosition(pos);
    velocity_ = {};
}

// Measured in the viewport, not the content: the content moves during a drag and would shift its
// own reference.
Vec2 ScrollView::ViewportPoint(const PointerEventData& e) const { return viewport_->WorldToLocal(e.position); }

void ScrollView::OnBeginDrag(PointerEventData& e) {
    dragging_ = true;
    velocity_ = {};
    dragStartPointer_ = ViewportPoint(e);
    dragStartContent_ = content_->AnchoredPosition();
}

void ScrollView::OnDrag(PointerEventData& e) {
    if (!dragging_) return;
    const Vec2 pointerDelta = ViewportPoint(e) - dragStartPointer_;
    // Reckoned from the start of the drag, not from the last event, so the edge resistance does
    // not pile up and the content returns when the pointer does.
    Vec2 position = dragStartContent_ + pointerDelta;
    const Vec2 offset = CalculateOffset(position - content_->AnchoredPosition());
    position += offset;
    if (movement_ == ScrollMovement::Elastic) {
        const Bounds view = ViewBounds();
        // Adding the offset put the content exactly at the edge; this lets it back out by the
        // reduced amount. A pull of 100 past the edge of a 200 view shows as about 43.
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view.max.x - view.min.x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view.max.y - view.min.y);
    }
    MoveContentTo(position);
}

void ScrollView::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollView::OnScroll(PointerEventData& e) {
    Vec2 delta = e.scrollDelta;
    delta.y = -delta.y;  // a notch away from the user moves the list up to show what is above
    if (vertical_ && !horizontal_) {
        // The stronger wheel axis drives the only enabled one, so a sideways wheel also scrolls a
        // vertical list.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    } else if (horizontal_ && !vertical_) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vec2 position = content_->AnchoredPosition() + delta * scrollSensitivity_;
    // Elastic content may pass the edge here; Tick springs it back.
    if (movement_ == ScrollMovement::Clamped) position += CalculateOffset(position - content_->AnchoredPosition());
    MoveContentTo(position);
}

void ScrollView::Tick(const FrameTime& time) {
    const float dt = time.unscaledDeltaTime;
    // The velocity sample below divides by dt.
    if (dt <= 0.0f) return;
    const Vec2 offset = CalculateOffset({});
    if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
        Vec2 position = content_->AnchoredPosition();
        float* pos[2] = {&position.x, &position.y};
        float* vel[2] = {&velocity_.x, &velocity_.y};
        const float off[2] = {offset.x, offset.y};
        for (int axis = 0; axis < 2; ++axis) {
            if (movement_ == ScrollMovement::Elastic && off[axis] != 0.0f) {
                float speed = *vel[axis];
                *pos[axis] = SmoothDamp(*pos[axis], *pos[axis] + off[axis], speed, elasticity_, dt);
                // A cutoff of one unit per second lets the motion come to an end, here and in the
                // glide.
                if (std::fabs(speed) < 1.0f) speed = 0.0f;
                *vel[axis] = speed;
            } else if (inertia_) {
                *vel[axis] *= std::pow(decelerationRate_, dt);
                // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a
                // speed of 1000 is about 135 after one second, however many frames that took.
                if (std::fabs(*vel[axis]) < 1.0f) *vel[axis] = 0.0f;
                *pos[axis] += *vel[axis] * dt;
            } else {
                *vel[axis] = 0.0f;
            }
        }
        if (movement_ == ScrollMovement::Clamped) {
            position += CalculateOffset(position - content_->AnchoredPosition());
        }
        MoveContentTo(position);
    }
    // havePrevious_ keeps the first tick from measuring against a position not yet recorded.
    if (dragging_ && inertia_ && havePrevious_) {
        const Vec2 newVelocity = (content_->AnchoredPosition() - previousPosition_) / dt;
        // Blends in a share of the new sample, 0.2 for a frame of 0.02 s, so one jerky frame does
        // not set the glide and holding still before release bleeds the speed away.
        velocity_ = Vec2::Lerp(velocity_, newVelocity, std::min(1.0f, dt * 10.0f));
    }
    if (!horizontal_) velocity_.x = 0.0f;
    if (!vertical_) velocity_.y = 0.0f;
    previousPosition_ = content_->AnchoredPosition();
    havePrevious_ = true;
}

}  // namespace lumen
