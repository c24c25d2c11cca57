// What an element sees while it draws: its own space to screen pixels, the opacity it
// inherits from groups, the clip it lies in, and the list it appends to.
#pragma once

#include "platform/image.h"
#include "platform/ui/affine_transform.h"
#include "platform/ui/color.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/rect.h"

namespace lumen {

class DrawContext {
public:
    DrawContext(DrawList& list, AffineTransform localToScreen, float groupAlpha, bool clipped, Rect clip)
        : list_(list), localToScreen_(localToScreen), groupAlpha_(groupAlpha), clipped_(clipped), clip_(clip) {}

    const AffineTransform& LocalToScreen() const { return localToScreen_; }
    float GroupAlpha() const { return groupAlpha_; }
    /// Screen pixels per own unit along x and y.
    Vec2 PixelScale() const;

    /// A picture's source rectangle (texture pixels, rows from the top) drawn over a rectangle
    /// of own space; `texture` none draws a plain rectangle. The colour's alpha is multiplied
    /// by the group alpha here.
    void AddQuad(const ImagePtr& texture, uint64_t revision, Rect source, Rect localRect, Color color,
                 BlendMode blend = BlendMode::Alpha);
    /// Same, with an extra own-space transform applied first (particles).
    void AddQuad(const ImagePtr& texture, uint64_t revision, Rect source, Rect localRect, Color color, BlendMode blend,
                 const AffineTransform& extra);
    void AddGrade(const DrawGrade& grade);

private:
    DrawList& list_;
    AffineTransform localToScreen_;
    float groupAlpha_;
    bool clipped_;
    Rect clip_;
};

}  // namespace lumen
