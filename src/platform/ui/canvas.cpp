/*
 * Walks an element tree recursively to tick, lay out, draw and hit-test it, and maps between
 * canvas units and screen pixels. ApplySize derives the scale, canvas size and bar offsets from
 * the screen, reference size and fit, and the conversions and StageRect read those results.
 * BuildDrawList lays the tree out before drawing it, carrying transform, opacity and clip down
 * from parent to child. HitTest walks the same tree in reverse, so the element drawn last is found
 * first.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <utility>

#include "platform/ui/draw_context.h"

namespace lumen {
namespace {

void TickElement(Element& e, const FrameTime& time) {
    if (!e.Visible()) return;
    e.Tick(time);
    const auto children = e.Children();  // a tick may change the tree; these stay alive meanwhile
    for (const auto& child : children) {
        // A child that an earlier tick removed or moved to another parent is skipped, though the
        // copied list still holds it.
        if (child->Parent() == &e) TickElement(*child, time);
    }
}

void RebuildElement(Element& e) {
    if (!e.Visible()) return;
    for (const auto& child : e.Children()) RebuildElement(*child);
    e.RebuildLayout();  // children first: a layout group sizes itself from its children
}

void DrawElement(const Element& e, DrawList& list, const AffineTransform& parentToScreen, float parentAlpha,
                 bool clipped, Rect clip) {
    if (!e.Visible()) return;
    const AffineTransform toScreen = parentToScreen * e.LocalTransform();
    float alpha = parentAlpha;
    // A group at 0.5 under a parent at 0.5 draws at 0.25, or at 0.5 when it ignores parent groups.
    if (const OpacityGroup* g = e.GroupIfAny()) alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    // This ends the whole branch, including any group below that ignores its parents.
    if (alpha <= 0.0f) return;
    DrawContext ctx(list, toScreen, alpha, clipped, clip);
    e.Draw(ctx);
    if (e.Children().empty()) return;
    if (e.ClipsChildren()) {
        const Rect r = e.LocalRect();
        // All four corners are needed because under rotation any of them can be the outermost. The
        // clip is their upright bounding box, so it may be larger than a rotated element.
        const Vec2 c0 = toScreen.Apply(r.Min()), c1 = toScreen.Apply(r.Max());
        const Vec2 c2 = toScreen.Apply({r.XMin(), r.YMax()}), c3 = toScreen.Apply({r.XMax(), r.YMin()});
        const Vec2 mn{std::min({c0.x, c1.x, c2.x, c3.x}), std::min({c0.y, c1.y, c2.y, c3.y})};
        const Vec2 mx{std::max({c0.x, c1.x, c2.x, c3.x}), std::max({c0.y, c1.y, c2.y, c3.y})};
        const Rect own = Rect::FromMinMax(mn, mx);
        clip = clipped ? Rect::Intersect(clip, own) : own;
        clipped = true;
        if (clip.Empty()) return;
    }
    for (const auto& child : e.Children()) DrawElement(*child, list, toScreen, alpha, clipped, clip);
}

std::shared_ptr<Element> HitElement(Element& e, Vec2 world, const AffineTransform& parentToWorld) {
    if (!e.Visible()) return nullptr;
    // The whole branch lets input through, children included.
    if (const OpacityGroup* g = e.GroupIfAny(); g && !g->blocksInput) return nullptr;
    const AffineTransform toWorld = parentToWorld * e.LocalTransform();
    const Vec2 local = toWorld.Inverse().Apply(world);
    // Outside a clipping element nothing of it or under it can be hit.
    if (e.ClipsChildren() && !e.ContainsLocalPoint(local)) return nullptr;
    const auto& children = e.Children();
    // Later children are drawn on top, so they are asked first, and the element itself only after
    // all of them.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto hit = HitElement(**it, world, toWorld)) return hit;
    }
    if (e.InputTarget() && e.ContainsLocalPoint(local)) return e.weak_from_this().lock();
    return nullptr;
}

}  // namespace

Canvas::Canvas(std::string name, Vec2 referenceSize, StageFit fit)
    : Element(std::move(name)), referenceSize_(referenceSize), fit_(fit) {
    SetPivot({0, 0});
    SetAnchor({0, 0});
    SetScreenSize(int32_t(referenceSize.x), int32_t(referenceSize.y));
}

bool Canvas::TakeFrameRequests(double& dueAt) {
    // The caller's value stays if it is earlier, so one variable can gather the earliest time over
    // several canvases.
    dueAt = std::min(dueAt, frameDueAt_);
    frameDueAt_ = std::numeric_limits<double>::infinity();
    return std::exchange(frameRequested_, false);
}

void Canvas::SetScreenSize(int32_t widthPx, int32_t heightPx) {
    // At least one pixel keeps the scale above zero, as ScreenToCanvas divides by it.
    screenWidth_ = std::max(1, widthPx);
    screenHeight_ = std::max(1, heightPx);
    ApplySize();
}

void Canvas::SetFit(StageFit fit) {
    fit_ = fit;
    ApplySize();
}

void Canvas::ApplySize() {
    // The smaller ratio lets the whole reference area fit. A 1080 x 1920 reference on a 1080 x
    // 2400 screen gets scale 1: Expand makes the canvas 2400 units high, KeepAspect leaves bars of
    // 240 pixels above and below.
    scaleFactor_ = std::min(screenWidth_ / referenceSize_.x, screenHeight_ / referenceSize_.y);
    SetAnchoredPosition({0, 0});
    if (fit_ == StageFit::KeepAspect) {
        SetSizeDelta(referenceSize_);
        // Rounding could leave a tiny negative remainder, hence the floor at zero.
        offset_ = {std::max(0.0f, (screenWidth_ - referenceSize_.x * scaleFactor_) * 0.5f),
                   std::max(0.0f, (screenHeight_ - referenceSize_.y * scaleFactor_) * 0.5f)};
    } else {
        SetSizeDelta({screenWidth_ / scaleFactor_, screenHeight_ / scaleFactor_});
        offset_ = {0.0f, 0.0f};
    }
}

Rect Canvas::StageRect() const {
    const Vec2 size = Size() * scaleFactor_;
    // offset_.y counts from the bottom but the result from the top, so both the offset and the
    // height are subtracted.
    return {offset_.x, screenHeight_ - offset_.y - size.y, size.x, size.y};
}

Vec2 Canvas::ScreenToCanvas(Vec2 p) const {
    return {(p.x - offset_.x) / scaleFactor_, (screenHeight_ - offset_.y - p.y) / scaleFactor_};
}

Vec2 Canvas::CanvasToScreen(Vec2 p) const {
    return {offset_.x + p.x * scaleFactor_, screenHeight_ - offset_.y - p.y * scaleFactor_};
}

AffineTransform Canvas::WorldToScreen() const {
    // The same mapping as CanvasToScreen in matrix form; the negative scale turns y up into y
    // down.
    return {scaleFactor_, 0, 0, -scaleFactor_, offset_.x, float(screenHeight_) - offset_.y};
}

void Canvas::TickTree(const FrameTime& time) { TickElement(*this, time); }

void Canvas::BuildDrawList(DrawList& list) {
    RebuildElement(*this);
    // The canvas's own transform is the identity onto world space (pivot at the origin). With
    // bars, everything is cut to the stage: pictures wider than it (backgrounds with room to
    // slide, characters walking in) must not show beside it.
    DrawElement(*this, list, WorldToScreen(), 1.0f, HasBars(), StageRect());
}

std::shared_ptr<Element> Canvas::HitTest(Vec2 canvasPoint) {
    if (HasBars() && !ContainsLocalPoint(canvasPoint)) return nullptr;  // a press on the bars
    return HitElement(*this, canvasPoint, AffineTransform::Identity());
}

}  // namespace lumen
