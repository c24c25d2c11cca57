// JPEG bytes to a 32-bit RGBA picture and back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/image.h"
#include "platform/result.h"

namespace lumen {

class JpegCodec {
public:
    /// Baseline or progressive JPEG to RGBA with opaque alpha, rows from the top.
    static Result<Image> Decode(std::span<const uint8_t> bytes);
    /// Encodes the RGB of the picture (alpha is dropped); quality 1..100.
    static Result<std::vector<uint8_t>> Encode(const Image& image, int quality = 90);
    /// Whether the bytes start with the JPEG start-of-image marker.
    static bool LooksLikeJpeg(std::span<const uint8_t> bytes);
};

}  // namespace lumen
