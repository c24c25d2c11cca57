// JPEG bytes to a 32-bit RGBA picture and back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/image.h"
#include "platform/result.h"

namespace lumen {

/// Whether a damaged stream that still decodes (data cut short, a corrupt segment) is taken.
enum class JpegDamage { Accept, Refuse };

class JpegCodec {
public:
    /// Baseline or progressive JPEG to RGBA with opaque alpha, rows from the top.
    static Result<Image> Decode(std::span<const uint8_t> bytes);
    /// The same into `image`, whose pixel storage is reused when it is large enough (a video
    /// decoder's scratch picture). On failure `image` is left empty.
    static Status DecodeInto(std::span<const uint8_t> bytes, Image& image, JpegDamage damage = JpegDamage::Accept);
    /// Encodes the RGB of the picture (alpha is dropped); quality 1..100.
    static Result<std::vector<uint8_t>> Encode(const Image& image, int quality = 90);
    /// Whether the bytes start with the JPEG start-of-image marker.
    static bool LooksLikeJpeg(std::span<const uint8_t> bytes);
};

}  // namespace lumen
