/*
 * Decodes JPEG bytes to RGBA and encodes RGBA back through TurboJPEG, with the library handles
 * kept per thread. Decode is DecodeInto on a fresh Image; DecodeInto reads the header, has the
 * dimensions checked, sizes the pixel buffer and only then decompresses. Encode checks the buffer
 * against the dimensions first, then copies the library's output into a vector.
 */
#include "platform/codec/jpeg_codec.h"

#include <new>
#include <string>

#include <turbojpeg.h>

#include "platform/codec/image_decoder.h"

namespace lumen {

namespace {

// One decompressor and one compressor per thread: making a handle costs more than decoding
// a small frame, and handles must not be shared between threads.
struct TurboHandle {
    tjhandle handle = nullptr;
    explicit TurboHandle(bool compress) { handle = compress ? tjInitCompress() : tjInitDecompress(); }
    ~TurboHandle() {
        if (handle) tjDestroy(handle);
    }
    // A copy would destroy the same handle twice.
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;
};

tjhandle Decompressor() {
    // Made on the thread's first call and destroyed when that thread ends. A failed init leaves
    // null for the rest of the thread's life, so callers test the handle each time.
    thread_local TurboHandle h(false);
    return h.handle;
}

tjhandle Compressor() {
    thread_local TurboHandle h(true);
    return h.handle;
}

std::string TurboError(tjhandle h) { return std::string("jpeg: ") + tjGetErrorStr2(h); }

}  // namespace

bool JpegCodec::LooksLikeJpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Result<Image> JpegCodec::Decode(std::span<const uint8_t> bytes) {
    Image image;
    if (Status decoded = DecodeInto(bytes, image); !decoded) return Failure{decoded.error()};
    return image;
}

Status JpegCodec::DecodeInto(std::span<const uint8_t> bytes, Image& image, JpegDamage damage) {
    // The dimensions stay 0 until decompression has succeeded, so every failure return leaves a 0
    // x 0 picture, even when the pixel vector has already been resized.
    image.width = 0;
    image.height = 0;
    tjhandle h = Decompressor();
    if (!h) return Failure{"jpeg: cannot make a decompressor"};
    if (bytes.empty()) return Failure{"jpeg: no data"};
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // The library takes a non-const pointer but does not write through it.
    auto* data = const_cast<unsigned char*>(bytes.data());
    if (tjDecompressHeader3(h, data, static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                            &colorspace) != 0) {
        return Failure{TurboError(h)};
    }
    if (const char* why = ImageDecoder::CheckDimensions(width, height)) {
        return Failure{std::string("jpeg: ") + why};
    }
    try {
        // Four bytes per pixel without row padding, which matches the pitch of 0 passed below: 640
        // x 480 takes 1,228,800 bytes.
        image.pixels.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        image.pixels = {};
        return Failure{"jpeg: out of memory"};
    }
    // Refuse makes the decoder stop at the first warning. Accept lets it carry on, and the error
    // code below then tells a warning from a fatal error.
    const int flags = damage == JpegDamage::Refuse ? TJFLAG_STOPONWARNING : 0;
    if (tjDecompress2(h, data, static_cast<unsigned long>(bytes.size()), image.pixels.data(), width, 0, height,
                      TJPF_RGBA, flags) != 0) {
        // A warning (a damaged but readable stream) still leaves a whole picture, if wanted.
        if (damage == JpegDamage::Refuse || tjGetErrorCode(h) != TJERR_WARNING) return Failure{TurboError(h)};
    }
    image.width = width;
    image.height = height;
    return Ok{};
}

Result<std::vector<uint8_t>> JpegCodec::Encode(const Image& image, int quality) {
    if (image.Empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
        return Failure{"jpeg: picture has no pixels or a wrong pixel count"};
    }
    tjhandle h = Compressor();
    if (!h) return Failure{"jpeg: cannot make a compressor"};
    // A null pointer makes the library allocate the output itself, so it has to be released with
    // tjFree and not with delete or free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(h, image.pixels.data(), image.width, 0, image.height, TJPF_RGBA, &out, &size, TJSAMP_420,
                    quality < 1 ? 1 : (quality > 100 ? 100 : quality), 0) != 0) {
        if (out) tjFree(out);
        return Failure{TurboError(h)};
    }
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

}  // namespace lumen
