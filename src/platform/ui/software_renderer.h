// Draws a frame's draw list into an RGBA picture on the CPU: the headless back end's screen,
// and a choice in the program. Deterministic: the same list gives the same pixels.
#pragma once

#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/renderer.h"

namespace lumen {

class SoftwareRenderer : public Renderer {
public:
    std::string Name() const override { return "software"; }
    void Render(const DrawList& list) override;
    Result<Image> ReadPixels() override { return target_; }

    const Image& Target() const { return target_; }
    /// The parts of the target the last Render drew again (none when its list drew the same
    /// picture as the one before; the whole target the first time and after a resize).
    const std::vector<PixelBox>& LastChangedBoxes() const { return changed_; }
    /// The next Render draws the whole target.
    void Invalidate() { hasLast_ = false; }

    /// Grades a picture in place (also used by the SDL back end for its post-processing).
    static void ApplyGrade(Image& image, const DrawGrade& grade);

private:
    static constexpr int kMaxThreads = 8;
    /// Changes smaller than this many pixels are drawn without worker threads.
    static constexpr int64_t kOneThreadPixels = 64 * 1024;
    /// A picture's premultiplied texels: those within `box` (picture coordinates) are read from
    /// `base` (the box's first texel) rows `stride` bytes apart; every texel outside it is clear.
    struct Texels {
        const uint8_t* base = nullptr;
        size_t stride = 0;
        PixelBox box;
    };
    /// A premultiplied texel, channels 0..255.
    struct Texel {
        int r, g, b, a;
    };
    static Texel Fetch(const Texels& t, int x, int y);
    struct PremultipliedEntry {
        std::weak_ptr<const Image> source;
        uint64_t revision = 0;
        uint64_t usedInFrame = 0;
        uint64_t copiedInFrame = 0;
        bool sameAsSource = false;  // the picture's own pixels are used; `pixels` stays empty
        PixelBox box;               // the part that is not clear; `pixels` holds only it
        std::vector<uint8_t> pixels;
    };
    Texels Premultiplied(const ImagePtr& image, uint64_t revision);
    /// Whether the quad's source part is all one texel (a stretched slice); its tinted colour.
    static bool UniformSource(const DrawQuad& q, const Texels& texels, Color& out);
    /// Draws the part of the quad within rows [rowBegin, rowEnd) and columns [colBegin, colEnd);
    /// no texels: a plain colour.
    void DrawQuadInto(const DrawQuad& q, const Texels* texels, int rowBegin, int rowEnd, int colBegin, int colEnd);
    /// A grade made ready for a picture's size: the folded colour transform and the vignette's
    /// column distances.
    struct GradePlan {
        float weight = 0.0f;
        PostProcessProfile::ColorTransform transform{};
        float vignette = 0.0f;
        float invH = 0.0f;
        // The pixels graded: columns x0..x1 and rows y0..y1 (ends excluded).
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        std::vector<float> dx2;  // per column of the area
    };
    static GradePlan PlanGrade(const DrawGrade& grade, int width, int height);
    static void GradeRows(Image& image, const GradePlan& plan, int rowBegin, int rowEnd, int colBegin = 0,
                          int colEnd = std::numeric_limits<int>::max());

    Image target_;
    /// The list the target shows, to find what the next one changes.
    DrawList last_;
    bool hasLast_ = false;
    std::vector<PixelBox> changed_;
    uint64_t frame_ = 0;
    std::unordered_map<const Image*, PremultipliedEntry> premultiplied_;
    /// Copies replaced during the frame being drawn.
    std::vector<std::vector<uint8_t>> retired_;
};

}  // namespace lumen
