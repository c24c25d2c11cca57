#include "platform/codec/png_codec.h"

#include <cstring>
#include <new>
#include <string>

#include <png.h>

#include "platform/codec/image_decoder.h"

namespace lumen {

bool PngCodec::LooksLikePng(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

Result<Image> PngCodec::Decode(std::span<const uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return Failure{std::string("png: ") + png.message};
    }
    if (const char* why = ImageDecoder::CheckDimensions(png.width, png.height)) {
        png_image_free(&png);
        return Failure{std::string("png: ") + why};
    }
    png.format = PNG_FORMAT_RGBA;
    Image image;
    image.width = int32_t(png.width);
    image.height = int32_t(png.height);
    try {
        image.pixels.resize(PNG_IMAGE_SIZE(png));
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return Failure{"png: out of memory"};
    }
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        std::string message = std::string("png: ") + png.message;
        png_image_free(&png);
        return Failure{message};
    }
    return image;
}

Result<std::vector<uint8_t>> PngCodec::Encode(const Image& image) {
    if (image.Empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
        return Failure{"png: picture has no pixels or a wrong pixel count"};
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
        return Failure{std::string("png: ") + png.message};
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        return Failure{std::string("png: ") + png.message};
    }
    out.resize(size);
    return out;
}

}  // namespace lumen
