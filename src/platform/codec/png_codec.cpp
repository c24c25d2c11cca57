/*
 * Reads and writes PNG through libpng's simplified png_image interface, with 8-bit RGBA as the
 * pixel layout on both sides. Decode walks the chunk lengths, reads the header and has the
 * dimensions checked before it allocates the pixel buffer and fills it. Encode runs the writer
 * twice, once to learn the size and once for the bytes.
 */
#include "platform/codec/png_codec.h"

#include <cstring>
#include <new>
#include <string>

#include <png.h>

#include "platform/codec/image_decoder.h"

namespace lumen {

namespace {

// libpng allocates what a chunk's length field claims before it finds the data missing, so a
// few hundred damaged bytes could cost gigabytes. Every chunk up to IEND must fit the bytes.
bool ChunksFitInData(std::span<const uint8_t> bytes) {
    // The first chunk follows the 8-byte signature.
    size_t pos = 8;
    while (pos + 12 <= bytes.size()) {
        const uint8_t* p = bytes.data() + pos;
        const uint64_t length = (uint64_t(p[0]) << 24) | (uint64_t(p[1]) << 16) | (uint64_t(p[2]) << 8) | p[3];
        // A chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC, hence 12 bytes
        // besides the data. The loop condition keeps this subtraction from wrapping: with 100
        // bytes and pos 33, a length up to 55 fits.
        if (length > bytes.size() - pos - 12) return false;
        if (std::memcmp(p + 4, "IEND", 4) == 0) return true;
        pos += 12 + size_t(length);
    }
    // Ends without IEND: libpng reports what is missing.
    return true;
}

}  // namespace

bool PngCodec::LooksLikePng(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

Result<Image> PngCodec::Decode(std::span<const uint8_t> bytes) {
    if (!ChunksFitInData(bytes)) return Failure{"png: a chunk runs past the end of the data"};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return Failure{std::string("png: ") + png.message};
    }
    if (const char* why = ImageDecoder::CheckDimensions(png.width, png.height)) {
        // Once the header read has succeeded, png owns reader state, so leaving before the final
        // read has to free it.
        png_image_free(&png);
        return Failure{std::string("png: ") + why};
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format; libpng
    // then converts the file's own layout to it.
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
    // A null buffer makes this call only store the needed byte count in size.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
        return Failure{std::string("png: ") + png.message};
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        return Failure{std::string("png: ") + png.message};
    }
    // The second call sets size to the bytes really written, so the vector is cut to that.
    out.resize(size);
    return out;
}

}  // namespace lumen
