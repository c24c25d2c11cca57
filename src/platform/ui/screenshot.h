// Writes a frame's pixels to a PNG file, and compares two pictures for tests.
#pragma once

#include <string>

#include "platform/image.h"
#include "platform/result.h"

namespace lumen {

class Screenshot {
public:
    static Status SavePng(const Image& image, const std::string& path);
    static Result<Image> LoadPng(const std::string& path);

    struct Difference {
        bool sameSize = false;
        double meanAbsolute = 0.0;  // average over every channel of every pixel, 0..255
        int maxAbsolute = 0;
        double differingFraction = 0.0;  // pixels where some channel differs by more than 24
    };
    static Difference Compare(const Image& a, const Image& b);
};

}  // namespace lumen
