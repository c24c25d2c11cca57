// A full-screen colour grade: what a post-processing volume applies at full weight.
#pragma once

#include <string>

#include "platform/json_record.h"
#include "platform/ui/color.h"

namespace lumen {

struct PostProcessProfile {
    std::string name;
    float exposure = 0.0f;                                 // stops: 1 doubles the light
    float contrast = 0.0f;                                 // -1..1 around mid grey
    float saturation = 0.0f;                               // -1 (grey) .. 1 (twice as vivid)
    float temperature = 0.0f;                              // -1 (cool, blue) .. 1 (warm, orange)
    float filterR = 1.0f, filterG = 1.0f, filterB = 1.0f;  // colour filter multiplied in
    float vignette = 0.0f;                                 // 0..1: how dark the corners get

    /// Grades one pixel (channels 0..1) at full strength; x, y are 0..1 across the screen.
    void Apply(float& r, float& g, float& b, float x, float y) const;

    /// The steps before the vignette (exposure, temperature, filter, contrast, saturation)
    /// are affine in (r, g, b), so a whole frame can be graded with one transform: channel i
    /// becomes m[i][0] r + m[i][1] g + m[i][2] b + m[i][3]. Apply is that, then the vignette
    /// factor, then clamping to 0..1.
    struct ColorTransform {
        float m[3][4];
    };
    ColorTransform Folded() const;
    /// How much the vignette keeps of a pixel at x, y (0..1 across the screen): 1 in the middle.
    float VignetteFactor(float x, float y) const;
};

LUMEN_RECORD(PostProcessProfile, name, exposure, contrast, saturation, temperature, filterR, filterG, filterB, vignette)

}  // namespace lumen
