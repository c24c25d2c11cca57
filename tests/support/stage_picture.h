// Pictures of a portrait stage drawn into screens of other shapes: the stage part of a frame
// compared with the frame of a portrait screen, and the bars beside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/image.h"
#include "platform/ui/rect.h"

namespace lumen::testing {

/// The mean colour of a rectangle of pixels (x right, y down; fractional edges rounded).
inline void MeanColour(const Image& image, Rect area, double out[3]) {
    const int x0 = std::clamp(int(std::lround(area.x)), 0, image.width);
    const int x1 = std::clamp(int(std::lround(area.XMax())), x0 + 1, image.width);
    const int y0 = std::clamp(int(std::lround(area.y)), 0, image.height);
    const int y1 = std::clamp(int(std::lround(area.YMax())), y0 + 1, image.height);
    double sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
    }
    const double n = double(x1 - x0) * double(y1 - y0);
    for (int c = 0; c < 3; ++c) out[c] = sum[c] / n;
}

/// The mean absolute difference per channel (0..255) between the `stage` part of `frame` and
/// the whole of `portrait`, both cut into the same grid of cells and compared cell by cell:
/// the layout is compared, not how single glyph edges fall on pixels of different sizes.
inline double StageDifference(const Image& frame, Rect stage, const Image& portrait, int columns = 45, int rows = 80) {
    double total = 0.0;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const Rect a{stage.x + stage.width * float(i) / float(columns),
                         stage.y + stage.height * float(j) / float(rows), stage.width / float(columns),
                         stage.height / float(rows)};
            const Rect b{float(portrait.width) * float(i) / float(columns),
                         float(portrait.height) * float(j) / float(rows), float(portrait.width) / float(columns),
                         float(portrait.height) / float(rows)};
            double ca[3], cb[3];
            MeanColour(frame, a, ca);
            MeanColour(portrait, b, cb);
            for (int c = 0; c < 3; ++c) total += std::abs(ca[c] - cb[c]);
        }
    }
    return total / (double(columns) * double(rows) * 3.0);
}

/// The brightest channel value outside `stage` (whole pixels that lie fully outside it).
inline int BrightestOutside(const Image& frame, Rect stage) {
    int brightest = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const bool inside =
                float(x + 1) > stage.x && float(x) < stage.XMax() && float(y + 1) > stage.y && float(y) < stage.YMax();
            if (inside) continue;
            const uint8_t* p = &frame.pixels[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
            brightest = std::max({brightest, int(p[0]), int(p[1]), int(p[2])});
        }
    }
    return brightest;
}

}  // namespace lumen::testing
