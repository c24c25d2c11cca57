// A back end that plays a frame's draw list onto a screen or a picture.
#pragma once

#include <string>

#include "platform/image.h"
#include "platform/result.h"
#include "platform/ui/draw_list.h"

namespace lumen {

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual std::string Name() const = 0;
    /// Draws one whole frame (clears first) and shows it where the back end shows frames.
    virtual void Render(const DrawList& list) = 0;
    /// The pixels of the last frame drawn.
    virtual Result<Image> ReadPixels() = 0;
};

}  // namespace lumen
