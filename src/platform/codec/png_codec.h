// PNG bytes to a 32-bit RGBA picture and back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/image.h"
#include "platform/result.h"

namespace lumen {

class PngCodec {
public:
    /// Any PNG colour type and depth comes out as 8-bit RGBA, rows from the top.
    static Result<Image> Decode(std::span<const uint8_t> bytes);
    /// 8-bit RGBA PNG of the picture.
    static Result<std::vector<uint8_t>> Encode(const Image& image);
    /// Whether the bytes start with the PNG signature.
    static bool LooksLikePng(std::span<const uint8_t> bytes);
};

}  // namespace lumen
