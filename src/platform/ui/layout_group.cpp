/*
 * Walks a group's visible children with a cursor that moves along the stacking axis, placing each
 * child by its pivot and adding its length. Stretching sets a child's size across the axis before
 * it is placed, and fitting sets the group's own length from the final cursor. LayoutRebuild
 * applies this to a whole tree, deepest elements first.
 */
#include "platform/ui/layout_group.h"

namespace lumen {

LayoutGroup::LayoutGroup(LayoutAxis axis) : Element("LayoutGroup"), axis_(axis) {}

void LayoutGroup::RebuildLayout() {
    if (!enabled_) return;
    const bool vertical = axis_ == LayoutAxis::Vertical;
    // Children are placed from the group's upper-left corner, measured in its own space.
    float cursor = vertical ? padding_.top : padding_.left;
    bool first = true;
    float crossMax = 0.0f;
    std::vector<Element*> placed;
    for (const auto& child : Children()) {
        if (!child->Visible()) continue;
        placed.push_back(child.get());
    }
    const Vec2 groupSize = Size();
    const float crossSpace =
        vertical ? groupSize.x - padding_.left - padding_.right : groupSize.y - padding_.top - padding_.bottom;
    for (Element* c : placed) {
        if (!first) cursor += spacing_;
        first = false;
        Vec2 size = c->Size();
        const float fraction = align_ == LayoutAlign::Start ? 0.0f : align_ == LayoutAlign::Center ? 0.5f : 1.0f;
        if (vertical) {
            // Anchored at the top edge; x by alignment.
            c->SetAnchors({0, 1}, {0, 1});
            if (stretch_) {
                size.x = crossSpace;
                c->SetSizeDelta(size);
                c->RebuildLayout();  // a text fitting its height needs the new width first
                size = c->Size();
            }
            c->SetSizeDelta(size);
            const Vec2 pivot = c->Pivot();
            const float x = padding_.left + (crossSpace - size.x) * fraction + pivot.x * size.x;
            // The offset runs down from the top edge to the pivot, hence the minus sign. With the
            // cursor at 10, height 40 and pivot.y 0.5, y is -30; with spacing 5 the next child
            // starts at 55.
            const float y = -(cursor + (1.0f - pivot.y) * size.y);
            c->SetAnchoredPosition({x, y});
            cursor += size.y;
            crossMax = std::max(crossMax, size.x);
        } else {
            c->SetAnchors({0, 1}, {0, 1});
            if (stretch_) size.y = crossSpace;
            c->SetSizeDelta(size);
            const Vec2 pivot = c->Pivot();
            const float x = cursor + pivot.x * size.x;
            const float y = -(padding_.top + (crossSpace - size.y) * fraction + (1.0f - pivot.y) * size.y);
            c->SetAnchoredPosition({x, y});
            cursor += size.x;
            crossMax = std::max(crossMax, size.y);
        }
    }
    // Spacing is added only before a second or later child, so none trails here. With no visible
    // children the length is just the two paddings.
    if (fit_) {
        Vec2 size = Size();
        if (vertical)
            size.y = cursor + padding_.bottom;
        else
            size.x = cursor + padding_.right;
        SetSize(size);
    }
}

// Children come first because a parent stacks by their sizes, and a nested group that fits its
// content has its new length only after its own rebuild.
void LayoutRebuild(Element& root) {
    for (const auto& child : root.Children()) LayoutRebuild(*child);
    root.RebuildLayout();
}

}  // namespace lumen
