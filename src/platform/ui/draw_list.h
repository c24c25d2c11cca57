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

struct DrawList {
    int32_t width = 0;  // target size in pixels
    int32_t height = 0;
    Color clearColor = Color::Black();
    std::vector<DrawCommand> commands;

    void Clear() { commands.clear(); }
    size_t QuadCount() const;
};

}  // namespace lumen
