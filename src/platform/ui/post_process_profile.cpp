/*
 * Grades colours in a fixed order: exposure, temperature, filter, contrast, saturation, then
 * vignette and clamp. Apply does this for one pixel, while Folded multiplies the steps before the
 * vignette into one matrix. Both spell out the same formulas, so a change to a step or to the
 * order must be made in both.
 */
#include "platform/ui/post_process_profile.h"

#include <algorithm>
#include <cmath>

namespace lumen {

void PostProcessProfile::Apply(float& r, float& g, float& b, float x, float y) const {
    if (exposure != 0.0f) {
        const float k = std::exp2(exposure);
        r *= k;
        g *= k;
        b *= k;
    }
    if (temperature != 0.0f) {
        r *= 1.0f + 0.2f * temperature;
        b *= 1.0f - 0.2f * temperature;
    }
    r *= filterR;
    g *= filterG;
    b *= filterB;
    if (contrast != 0.0f) {
        const float k = 1.0f + contrast;
        // Scales the distance from mid grey: with contrast 0.5, 0.75 becomes 0.875 and 0.5 stays
        // put.
        r = (r - 0.5f) * k + 0.5f;
        g = (g - 0.5f) * k + 0.5f;
        b = (b - 0.5f) * k + 0.5f;
    }
    if (saturation != 0.0f) {
        const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        const float k = 1.0f + saturation;
        r = l + (r - l) * k;
        g = l + (g - l) * k;
        b = l + (b - l) * k;
    }
    if (vignette > 0.0f) {
        const float k = VignetteFactor(x, y);
        r *= k;
        g *= k;
        b *= k;
    }
    // Clamping comes only at the end, so a channel pushed above 1 by exposure can still be brought
    // back by a later step.
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
}

float PostProcessProfile::VignetteFactor(float x, float y) const {
    if (vignette <= 0.0f) return 1.0f;
    const float dx = (x - 0.5f) * 2.0f, dy = (y - 0.5f) * 2.0f;
    // Distance from the centre, scaled to 1 at the corners. Darkening starts at 0.4; the middle of
    // a side lies at 0.707, so full vignette keeps about 0.48 there.
    const float d = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0f);
    const float t = std::clamp((d - 0.4f) / 0.6f, 0.0f, 1.0f);
    return 1.0f - vignette * t * t * (3.0f - 2.0f * t);
}

PostProcessProfile::ColorTransform PostProcessProfile::Folded() const {
    // Each step as an affine map, applied after the ones before it: M = step * M.
    ColorTransform t{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    auto then = [&t](const float step[3][4]) {
        ColorTransform next{};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                // The matrix has an implied last row of 0, 0, 0, 1, so only the constant column
                // picks up the step's own offset.
                float v = j == 3 ? step[i][3] : 0.0f;
                for (int k = 0; k < 3; ++k) v += step[i][k] * t.m[k][j];
                next.m[i][j] = v;
            }
        }
        t = next;
    };
    auto scale = [&then](float kr, float kg, float kb) {
        const float step[3][4] = {{kr, 0, 0, 0}, {0, kg, 0, 0}, {0, 0, kb, 0}};
        then(step);
    };
    if (exposure != 0.0f) {
        const float k = std::exp2(exposure);
        scale(k, k, k);
    }
    if (temperature != 0.0f) scale(1.0f + 0.2f * temperature, 1.0f, 1.0f - 0.2f * temperature);
    scale(filterR, filterG, filterB);
    if (contrast != 0.0f) {
        // The offset keeps 0.5 fixed: contrast 0.5 gives k = 1.5 and o = -0.25, so 0.75 maps to
        // 0.875 as in Apply.
        const float k = 1.0f + contrast, o = 0.5f * (1.0f - k);
        const float step[3][4] = {{k, 0, 0, o}, {0, k, 0, o}, {0, 0, k, o}};
        then(step);
    }
    if (saturation != 0.0f) {
        // c' = l + (c - l) k = k c + (1 - k) l, with l the luminance.
        const float k = 1.0f + saturation, rest = 1.0f - k;
        const float l[3] = {0.2126f * rest, 0.7152f * rest, 0.0722f * rest};
        const float step[3][4] = {{k + l[0], l[1], l[2], 0}, {l[0], k + l[1], l[2], 0}, {l[0], l[1], k + l[2], 0}};
        then(step);
    }
    return t;
}

}  // namespace lumen
