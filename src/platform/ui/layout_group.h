// Stacks its visible children in a column or a row, with padding and spacing, and can grow to
// fit them (a list's content, a tab bar, a speech bubble). Layouts are brought up to date
// before every draw; LayoutRebuild does it at once when a caller needs sizes now.
#pragma once

#include "platform/ui/element.h"

namespace lumen {

enum class LayoutAxis { Vertical, Horizontal };
enum class LayoutAlign { Start, Center, End };

struct LayoutPadding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Element {
public:
    explicit LayoutGroup(LayoutAxis axis = LayoutAxis::Vertical);

    void SetAxis(LayoutAxis axis) { axis_ = axis; }
    void SetSpacing(float spacing) { spacing_ = spacing; }
    void SetPadding(LayoutPadding padding) { padding_ = padding; }
    /// Where children sit across the stacking direction.
    void SetChildAlignment(LayoutAlign align) { align_ = align; }
    /// Children take the whole width (column) or height (row) inside the padding.
    void SetStretchChildren(bool stretch) { stretch_ = stretch; }
    /// The group's length along the stacking direction follows its children.
    void SetFitContent(bool fit) { fit_ = fit; }
    /// Off: children keep where they are (the tab bar turns it off while it rebuilds).
    void SetEnabled(bool on) { enabled_ = on; }

    void RebuildLayout() override;

private:
    LayoutAxis axis_;
    float spacing_ = 0.0f;
    LayoutPadding padding_;
    LayoutAlign align_ = LayoutAlign::Start;
    bool stretch_ = true;
    bool fit_ = false;
    bool enabled_ = true;
};

/// Brings the layouts of an element and everything under it up to date now.
void LayoutRebuild(Element& root);

}  // namespace lumen
