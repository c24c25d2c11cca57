/*
 * Keeps a tree of rectangles, each placed in its parent by anchors, a pivot and offsets, and
 * answers where they lie and what they inherit. A parent shares ownership of its children, while a
 * child has only a bare pointer back, so both sides must change together whenever the tree does.
 * Sizes, transforms and inherited appearance are not stored: they are worked out on request by
 * walking up through the parents, so a change to an ancestor shows at the next read.
 */
#include "platform/ui/element.h"

#include <algorithm>
#include <cassert>

#include "platform/ui/canvas.h"

namespace lumen {

Element::Element(std::string name) : name_(std::move(name)) {}

Element::~Element() {
    // A child held elsewhere can outlive its parent and would be left with a dangling pointer.
    for (auto& child : children_) child->parent_ = nullptr;
}

// --- [Tree] -------------------------------------------------------------------------------

Element& Element::Adopt(std::shared_ptr<Element> child, int index, Placement placement) {
    // An element placed under its own descendant would form a ring, and the walks up the parents
    // would not end.
    assert(child && child.get() != this && !IsDescendantOf(child.get()));
    // Read before the parent changes, because the position depends on the old parent's transform.
    const Vec2 world = child->WorldPosition();
    if (child->parent_) {
        auto& siblings = child->parent_->children_;
        std::erase(siblings, child);
    }
    child->parent_ = this;
    // The child has already left its old place, so the index counts the remaining siblings: moving
    // A to 2 in {A, B, C} gives {B, C, A}. A negative or too large index appends.
    if (index < 0 || index >= int(children_.size())) {
        children_.push_back(child);
    } else {
        children_.insert(children_.begin() + index, child);
    }
    // Only the position is kept; rotation and scale then combine with those of the new parent.
    if (placement == Placement::KeepWorld) child->SetWorldPosition(world);
    return *child;
}

std::shared_ptr<Element> Element::Detach() {
    std::shared_ptr<Element> self;
    if (!parent_) {
        self = weak_from_this().lock();
        return self;
    }
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const ElementPtr& e) { return e.get() == this; });
    if (it != siblings.end()) {
        // Taken before the erase, since the parent's pointer may be the last one and this element
        // would be destroyed in the middle of the call.
        self = *it;
        siblings.erase(it);
    }
    parent_ = nullptr;
    return self;
}

void Element::DestroyChildren() {
    // Moved out first, so the children are released when children_ is already empty and their
    // parent pointers are cleared.
    auto old = std::move(children_);
    children_.clear();
    for (auto& child : old) child->parent_ = nullptr;
}

int Element::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].get() == this) return int(i);
    }
    return 0;
}

void Element::SetSiblingIndex(int index) {
    if (!parent_) return;
    // Detach clears parent_, so the parent is remembered here.
    Element* p = parent_;
    auto self = Detach();
    p->Adopt(std::move(self), index);
}

void Element::SetAsLastSibling() { SetSiblingIndex(-1); }
void Element::SetAsFirstSibling() { SetSiblingIndex(0); }

// Descends one child name per path part and takes the first sibling that matches, so later ones of
// the same name are not reached. An empty path gives null, not this element.
Element* Element::Find(std::string_view path) const {
    const Element* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Element* next = nullptr;
        for (const auto& child : cur->children_) {
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Element*>(cur == this ? nullptr : cur);
}

Canvas* Element::GetCanvas() const {
    const Element* e = this;
    while (e->parent_) e = e->parent_;
    // A canvas is found only as the root of the tree; a tree with any other root gives null.
    return dynamic_cast<Canvas*>(const_cast<Element*>(e));
}

void Element::RequestFrame() const {
    if (Canvas* c = GetCanvas()) c->RequestFrame();
}

void Element::RequestFrameAt(double unscaledTime) const {
    if (Canvas* c = GetCanvas()) c->RequestFrameAt(unscaledTime);
}

bool Element::IsDescendantOf(const Element* ancestor) const {
    for (const Element* e = parent_; e; e = e->parent_) {
        if (e == ancestor) return true;
    }
    return false;
}

// --- [Rectangle] --------------------------------------------------------------------------

Rect Element::ParentRect() const { return parent_ ? parent_->LocalRect() : Rect{}; }

Vec2 Element::Size() const {
    const Rect p = ParentRect();
    // The part of the parent between the anchors plus sizeDelta_: anchors 0 to 1 in a parent 800
    // wide with a delta of -40 give 760. With equal anchors the delta is the size itself.
    return (anchorMax_ - anchorMin_).Scaled(p.Size()) + sizeDelta_;
}

void Element::SetSize(Vec2 size) {
    const Rect p = ParentRect();
    sizeDelta_ = size - (anchorMax_ - anchorMin_).Scaled(p.Size());
}

Vec2 Element::OffsetMin() const { return anchoredPosition_ - sizeDelta_.Scaled(pivot_); }
Vec2 Element::OffsetMax() const { return anchoredPosition_ + sizeDelta_.Scaled(Vec2{1, 1} - pivot_); }

void Element::SetOffsets(Vec2 offsetMin, Vec2 offsetMax) {
    sizeDelta_ = offsetMax - offsetMin;
    // Solves OffsetMin for the position, so it needs the new sizeDelta_. Stretch(20) gives a delta
    // of -40 and, with a pivot of 0.5, a position of 20 - 20 = 0.
    anchoredPosition_ = offsetMin + sizeDelta_.Scaled(pivot_);
}

void Element::Stretch(float inset) {
    SetAnchors({0, 0}, {1, 1});
    SetOffsets({inset, inset}, {-inset, -inset});
}

// The pivot takes the anchor's value too, so a caller that wants another pivot must set it
// afterwards.
void Element::Place(Vec2 anchor, Vec2 position, Vec2 size) {
    anchorMin_ = anchorMax_ = anchor;
    pivot_ = anchor;
    anchoredPosition_ = position;
    sizeDelta_ = size;
}

// Own space has its origin at the pivot: 200 x 100 with pivot (0.5, 1) gives x from -100 to 100
// and y from -100 to 0.
Rect Element::LocalRect() const {
    const Vec2 size = Size();
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// --- [Transforms] -------------------------------------------------------------------------

Vec2 Element::AnchorReferencePoint() const {
    const Rect p = ParentRect();
    const Vec2 aMin = p.Min() + anchorMin_.Scaled(p.Size());
    const Vec2 aMax = p.Min() + anchorMax_.Scaled(p.Size());
    return aMin + (aMax - aMin).Scaled(pivot_);
}

Vec2 Element::LocalPosition() const { return AnchorReferencePoint() + anchoredPosition_; }

void Element::SetLocalPosition(Vec2 p) { anchoredPosition_ = p - AnchorReferencePoint(); }

AffineTransform Element::LocalTransform() const {
    // Scale acts first, then rotation, both about the pivot, and the move into the parent's space
    // comes last.
    AffineTransform t = AffineTransform::Translate(LocalPosition());
    if (rotation_ != 0.0f) t = t * AffineTransform::Rotate(rotation_);
    if (scale_.x != 1.0f || scale_.y != 1.0f) t = t * AffineTransform::Scale(scale_);
    return t;
}

AffineTransform Element::LocalToWorld() const {
    AffineTransform t = LocalTransform();
    // Each ancestor goes on the left, so its transform is applied after those below it.
    for (const Element* e = parent_; e; e = e->parent_) t = e->LocalTransform() * t;
    return t;
}

Vec2 Element::WorldPosition() const {
    return parent_ ? parent_->LocalToWorld().Apply(LocalPosition()) : LocalPosition();
}

void Element::SetWorldPosition(Vec2 p) { SetLocalPosition(parent_ ? parent_->WorldToLocal(p) : p); }

std::array<Vec2, 4> Element::WorldCorners() const {
    const Rect r = LocalRect();
    const AffineTransform t = LocalToWorld();
    // From the lower left by way of the upper left to the lower right; Dropdown relies on corners
    // 0 and 3 being the bottom edge.
    return {t.Apply({r.XMin(), r.YMin()}), t.Apply({r.XMin(), r.YMax()}), t.Apply({r.XMax(), r.YMax()}),
            t.Apply({r.XMax(), r.YMin()})};
}

Rect Element::WorldBounds() const {
    const auto c = WorldCorners();
    Vec2 mn = c[0], mx = c[0];
    for (const Vec2& p : c) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Rect::FromMinMax(mn, mx);
}

Vec2 Element::WorldScale() const {
    const AffineTransform t = LocalToWorld();
    // Lengths of the transformed unit axes, so rotation does not matter and a mirrored axis still
    // gives a positive scale.
    return {Vec2{t.a, t.b}.Length(), Vec2{t.c, t.d}.Length()};
}

// --- [Appearance] -------------------------------------------------------------------------

OpacityGroup& Element::Group() {
    if (!group_) group_.emplace();
    return *group_;
}

float Element::EffectiveGroupAlpha() const {
    float alpha = 1.0f;
    for (const Element* e = this; e; e = e->parent_) {
        if (e->group_) {
            alpha *= e->group_->alpha;
            // The group's own alpha counts before the walk stops: 0.5 inside an ignoring group of
            // 0.8 gives 0.4, whatever lies above.
            if (e->group_->ignoreParentGroups) break;
        }
    }
    return alpha;
}

bool Element::InteractableInHierarchy() const {
    for (const Element* e = this; e; e = e->parent_) {
        if (e->group_) {
            if (!e->group_->interactable) return false;
            // Past this point a disabled group further up no longer blocks the element.
            if (e->group_->ignoreParentGroups) break;
        }
    }
    return true;
}

bool Element::VisibleInHierarchy() const {
    for (const Element* e = this; e; e = e->parent_) {
        // Unlike alpha, visibility is not cut off by ignoreParentGroups: one hidden ancestor hides
        // the element.
        if (!e->visible_) return false;
    }
    return true;
}

bool Element::ContainsLocalPoint(Vec2 local) const { return LocalRect().Contains(local); }

}  // namespace lumen
