// The root of one element tree: fits a reference canvas (1080 x 1920 by default) to the
// screen, ticks and draws its tree, and finds the element under a point.
#pragma once

#include <memory>

#include "platform/ui/draw_list.h"
#include "platform/ui/element.h"
#include "platform/ui/frame_time.h"

namespace lumen {

class Canvas : public Element {
public:
    static constexpr Vec2 kReferenceSize{1080.0f, 1920.0f};

    explicit Canvas(std::string name = "Canvas", Vec2 referenceSize = kReferenceSize);

    /// Fits the reference canvas into a screen of that many pixels: the scale keeps the
    /// whole reference area visible and the canvas grows along the longer side.
    void SetScreenSize(int32_t widthPx, int32_t heightPx);
    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }
    /// Screen pixels per canvas unit.
    float ScaleFactor() const { return scaleFactor_; }
    Vec2 ReferenceSize() const { return referenceSize_; }

    /// Screen pixels (x right, y down from the top) to canvas units (y up) and back.
    Vec2 ScreenToCanvas(Vec2 screenPx) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;
    /// Canvas (world) space to screen pixels.
    AffineTransform WorldToScreen() const;

    /// Canvases draw in increasing order; ties keep the order they were drawn in.
    int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }

    /// Calls Tick on every element visible in the hierarchy, parents before children.
    void TickTree(const FrameTime& time);
    /// Rebuilds layouts, then appends the tree's draw commands.
    void BuildDrawList(DrawList& list);
    /// The top-most element under the point (canvas units) that is an input target, honouring
    /// visibility, clipping and groups that let input through; nullptr when none.
    std::shared_ptr<Element> HitTest(Vec2 canvasPoint);

private:
    void ApplySize();

    Vec2 referenceSize_;
    int32_t screenWidth_ = 1080;
    int32_t screenHeight_ = 1920;
    float scaleFactor_ = 1.0f;
    int sortOrder_ = 0;
};

}  // namespace lumen
