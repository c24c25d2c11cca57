// The root of one element tree: fits a reference canvas (1080 x 1920 by default) to the
// screen, ticks and draws its tree, and finds the element under a point.
#pragma once

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/ui/draw_list.h"
#include "platform/ui/element.h"
#include "platform/ui/frame_time.h"

namespace lumen {

/// How a canvas fills a screen whose shape differs from its reference size.
enum class StageFit {
    /// The whole reference area is visible and the canvas grows along the longer side.
    Expand,
    /// The canvas is the reference area, as large as fits, centred; the rest of the screen
    /// is bars that nothing draws into and no press reaches.
    KeepAspect,
};

class Canvas : public Element {
public:
    static constexpr Vec2 kReferenceSize{1080.0f, 1920.0f};

    explicit Canvas(std::string name = "Canvas", Vec2 referenceSize = kReferenceSize, StageFit fit = StageFit::Expand);

    /// Fits the reference canvas into a screen of that many pixels, as its fit says.
    void SetScreenSize(int32_t widthPx, int32_t heightPx);
    StageFit Fit() const { return fit_; }
    void SetFit(StageFit fit);
    /// The screen pixels the canvas covers (x right, y down from the top): the whole screen,
    /// or the stage between the bars.
    Rect StageRect() const;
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
    /// An element of this tree moves by itself (an animation, particles): the next frame
    /// should come at the display's pace. Taken by the engine after each frame.
    void RequestFrame() { frameRequested_ = true; }
    /// An element wants a frame by this unscaled time (a caret's next blink).
    void RequestFrameAt(double unscaledTime) { frameDueAt_ = std::min(frameDueAt_, unscaledTime); }
    /// The requests made since the last call (whether a frame is asked for at once, the
    /// earliest time asked for), cleared.
    bool TakeFrameRequests(double& dueAt);

    /// Rebuilds layouts, then appends the tree's draw commands.
    void BuildDrawList(DrawList& list);
    /// The top-most element under the point (canvas units) that is an input target, honouring
    /// visibility, clipping and groups that let input through; nullptr when none.
    std::shared_ptr<Element> HitTest(Vec2 canvasPoint);

private:
    void ApplySize();
    bool HasBars() const { return offset_.x > 0.0f || offset_.y > 0.0f; }

    Vec2 referenceSize_;
    StageFit fit_;
    /// Screen pixels from the left and from the bottom to the canvas (the bars' widths).
    Vec2 offset_;
    int32_t screenWidth_ = 1080;
    int32_t screenHeight_ = 1920;
    float scaleFactor_ = 1.0f;
    int sortOrder_ = 0;
    bool frameRequested_ = false;
    double frameDueAt_ = std::numeric_limits<double>::infinity();
};

}  // namespace lumen
