// A full-screen colour grade: what a post-processing volume applies at full weight.
#pragma once

#include <string>

#include "platform/json_record.h"
#include "platform/ui/color.h"

namespace lumen {

struct PostProcessProfile {
    std::string name;
    float exposure = 0.0f;    // stops: 1 doubles the light
    float contrast = 0.0f;    // -1..1 around mid grey
    float saturation = 0.0f;  // -1 (grey) .. 1 (twice as vivid)
    float temperature = 0.0f; // -1 (cool, blue) .. 1 (warm, orange)
    float filterR = 1.0f, filterG = 1.0f, filterB = 1.0f;  // colour filter multiplied in
    float vignette = 0.0f;    // 0..1: how dark the corners get

    /// Grades one pixel (channels 0..1) at full strength; x, y are 0..1 across the screen.
    void Apply(float& r, float& g, float& b, float x, float y) const;
};

LUMEN_RECORD(PostProcessProfile, name, exposure, contrast, saturation, temperature, filterR, filterG, filterB, vignette)

}  // namespace lumen
