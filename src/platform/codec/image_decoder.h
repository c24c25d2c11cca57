// Picture bytes of either format to RGBA: the format is told by the leading bytes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/image.h"
#include "platform/result.h"

namespace lumen {

class ImageDecoder {
public:
    /// Pictures above these sizes are refused rather than allocated.
    static constexpr int32_t kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    /// PNG or JPEG bytes to RGBA; anything else fails with "unknown picture format".
    static Result<Image> Decode(std::span<const uint8_t> bytes);
    /// Failure text when a picture of these dimensions must not be allocated, else empty.
    static const char* CheckDimensions(int64_t width, int64_t height);
};

}  // namespace lumen
