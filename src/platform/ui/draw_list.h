// What one frame draws: textured or plain quads in screen pixels, in order, plus colour-grade
// steps. The element tree fills it; each back end (software, SDL) plays it back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "platform/ui/affine_transform.h"
#include "platform/ui/color.h"
#include "platform/ui/post_process_profile.h"
#include "platform/ui/rect.h"

namespace lumen {

enum class BlendMode { Alpha, Additive };

/// One quad. Its own space is the unit square (u right, v down, (0,0) the top-left of the
/// source rectangle); toScreen maps it to screen pixels (x right, y down).
struct DrawQuad {
    ImagePtr texture;              // none: a plain rectangle of `color`
    uint64_t textureRevision = 0;  // grows when the picture's pixels change (glyph atlases)
    Rect source;                   // texture pixels, rows from the top
    AffineTransform toScreen;
    Color color;  // straight alpha; multiplies the texels
    BlendMode blend = BlendMode::Alpha;
    bool clipped = false;
    Rect clip;  // screen pixels, y down; only when clipped
};

/// The box around a quad's four corners on screen, cut to its clip (empty when the clip misses
/// it: x1 <= x0 or y1 <= y0).
struct ScreenExtent {
    float x0, y0, x1, y1;
};
ScreenExtent ExtentOnScreen(const DrawQuad& q);

/// Grades everything drawn before it: a post-processing volume at its place in the tree.
struct DrawGrade {
    PostProcessProfile profile;
    float weight = 0.0f;
    /// Only within `area` (screen pixels, y down), where the volume lies in a clip (the stage
    /// between bars); the vignette is then that area's.
    bool clipped = false;
    Rect area;
};

struct DrawCommand {
    enum class Kind { Quad, Grade };
    Kind kind = Kind::Quad;
    DrawQuad quad;
    DrawGrade grade;
};

/// Same picture (the same object at the same revision), place, colour, blend and clip.
bool operator==(const DrawQuad& a, const DrawQuad& b);
bool operator==(const DrawGrade& a, const DrawGrade& b);
bool operator==(const DrawCommand& a, const DrawCommand& b);

/// Pixels [x0, x1) x [y0, y1) of a target, rows from the top.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool Overlaps(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    static PixelBox Union(const PixelBox& a, const PixelBox& b);
    int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
    bool operator==(const PixelBox&) const = default;
};

struct DrawList {
    int32_t width = 0;  // target size in pixels
    int32_t height = 0;
    Color clearColor = Color::Black();
    std::vector<DrawCommand> commands;

    void Clear() { commands.clear(); }
    size_t QuadCount() const;
    /// The pixels a command may change (with a pixel of margin), cut to the target.
    PixelBox Covered(const DrawCommand& command) const;
    bool operator==(const DrawList& o) const;
};

/// Where a frame drawn from `next` can differ from one drawn from `previous`: boxes that do
/// not overlap, at most `maxBoxes` of them (none when both lists draw the same picture; the
/// whole target when its size or clear colour changed). Every pixel outside them comes out
/// the same from both lists, since each pixel depends only on the commands that cover it.
std::vector<PixelBox> ChangedPixels(const DrawList& previous, const DrawList& next, size_t maxBoxes = 8);

}  // namespace lumen
