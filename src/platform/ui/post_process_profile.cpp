#include "platform/ui/post_process_profile.h"

#include <algorithm>
#include <cmath>

namespace lumen {

void PostProcessProfile::Apply(float& r, float& g, float& b, float x, float y) const {
    if (exposure != 0.0f) {
        const float k = std::exp2(exposure);
        r *= k; g *= k; b *= k;
    }
    if (temperature != 0.0f) {
        r *= 1.0f + 0.2f * temperature;
        b *= 1.0f - 0.2f * temperature;
    }
    r *= filterR; g *= filterG; b *= filterB;
    if (contrast != 0.0f) {
        const float k = 1.0f + contrast;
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
        const float dx = (x - 0.5f) * 2.0f, dy = (y - 0.5f) * 2.0f;
        const float d = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0f);
        const float t = std::clamp((d - 0.4f) / 0.6f, 0.0f, 1.0f);
        const float k = 1.0f - vignette * t * t * (3.0f - 2.0f * t);
        r *= k; g *= k; b *= k;
    }
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
}

}  // namespace lumen
