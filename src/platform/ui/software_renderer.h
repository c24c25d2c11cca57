// Draws a frame's draw list into an RGBA picture on the CPU: the headless back end's screen,
// and a choice in the program. Deterministic: the same list gives the same pixels.
#pragma once

#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/composed_layers.h"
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

    /// Layered pictures kept composed (a character's layers, a stretched background): how many
    /// rows were composed so far, how many runs and bytes are kept now.
    uint64_t ComposedRows() const { return composed_.ComposedRows(); }
    size_t ComposedRuns() const { return composed_.RunCount(); }
    size_t ComposedBytes() const { return composed_.Bytes(); }

    /// Grades a picture in place (also used by the SDL back end for its post-processing).
    static void ApplyGrade(Image& image, const DrawGrade& grade);

private:
    static constexpr int kMaxThreads = 8;
    /// Changes smaller than this many pixels are drawn without worker threads.
    static constexpr int64_t kOneThreadPixels = 64 * 1024;
    /// Layers at one place covering at least this many pixels are kept composed; a lone
    /// filtered picture from this many.
    static constexpr int64_t kRunPixels = 16 * 1024;
    static constexpr int64_t kLonePixels = 16 * 1024;
    struct PremultipliedEntry {
        std::weak_ptr<const Image> source;
        uint64_t revision = 0;
        uint64_t usedInFrame = 0;
        bool sameAsSource = false;  // the picture's own pixels are used; `pixels` stays empty
        std::vector<uint8_t> pixels;
    };
    const uint8_t* Premultiplied(const ImagePtr& image, uint64_t revision);
    /// Whether the quad's source part is all one texel (a stretched slice); its tinted colour.
    static bool UniformSource(const DrawQuad& q, const uint8_t* texels, Color& out);
    /// Draws the part of the quad within rows [rowBegin, rowEnd) and columns [colBegin, colEnd).
    void DrawQuadInto(const DrawQuad& q, const uint8_t* texels, int rowBegin, int rowEnd, int colBegin, int colEnd);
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
    ComposedLayers composed_;
};

}  // namespace lumen
