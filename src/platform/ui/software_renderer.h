// Draws a frame's draw list into an RGBA picture on the CPU: the headless back end's screen,
// and a choice in the program. Deterministic: the same list gives the same pixels.
#pragma once

#include "platform/ui/renderer.h"

namespace lumen {

class SoftwareRenderer : public Renderer {
public:
    std::string Name() const override { return "software"; }
    void Render(const DrawList& list) override;
    Result<Image> ReadPixels() override { return target_; }

    const Image& Target() const { return target_; }

    /// Grades a picture in place (also used by the SDL back end for its post-processing).
    static void ApplyGrade(Image& image, const DrawGrade& grade);

private:
    void DrawQuadInto(const DrawQuad& q);
    Image target_;
};

}  // namespace lumen
