/*
 * Picks the PNG or JPEG codec by the leading bytes, and holds the size check both codecs make
 * before they allocate pixels.
 */
#include "platform/codec/image_decoder.h"

#include "platform/codec/jpeg_codec.h"
#include "platform/codec/png_codec.h"

namespace lumen {

const char* ImageDecoder::CheckDimensions(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return "picture has no pixels";
    // With both sides at most 16384 the product is at most 2^28, so the area test cannot overflow.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        return "picture is too large";
    }
    return nullptr;
}

Result<Image> ImageDecoder::Decode(std::span<const uint8_t> bytes) {
    if (PngCodec::LooksLikePng(bytes)) return PngCodec::Decode(bytes);
    if (JpegCodec::LooksLikeJpeg(bytes)) return JpegCodec::Decode(bytes);
    return Failure{"unknown picture format"};
}

}  // namespace lumen
