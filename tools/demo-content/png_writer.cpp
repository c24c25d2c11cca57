/*
 * Encodes RGBA pixels into PNG bytes held in memory. Encode checks the buffer size, then drives
 * libpng, whose callbacks reach a WriteState on Encode's stack: WriteBytes appends to the output
 * vector and OnError keeps the message before jumping back into Encode. That jump is the one
 * failure path once the writer exists, and it frees the libpng structs before returning an empty
 * vector.
 */
#include "demo-content/png_writer.h"

#include <csetjmp>

#include <png.h>

namespace lumen::demo {
namespace {

struct WriteState {
    std::vector<uint8_t>* out;
    std::string message;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

void Flush(png_structp) {}

// libpng requires that an error handler does not return, so this one ends in a long jump. The text
// is copied into the state first because Encode reads it after landing.
void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    if (state) state->message = message ? message : "libpng error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::vector<uint8_t> PngWriter::Encode(const std::vector<uint8_t>& rgba, int width, int height, std::string* error) {
    std::vector<uint8_t> out;
    // The products are taken in size_t, so large sizes do not overflow int. A 2 x 3 picture needs
    // exactly 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        if (error) *error = "png: pixel buffer does not match the size";
        return {};
    }
    WriteState state{&out, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) {
        if (error) *error = "png: cannot create the writer";
        return {};
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_const_bytep> rows(static_cast<size_t>(height));
    // A libpng error in the calls below comes back here with a non-zero value.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (error) *error = "png: " + (state.message.empty() ? std::string("cannot write") : state.message);
        return {};
    }
    png_set_write_fn(png, &state, WriteBytes, Flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Gradients and flat shapes pack well with the "up" and "sub" filters even at a low level.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP | PNG_FILTER_SUB);
    for (int y = 0; y < height; ++y) rows[size_t(y)] = rgba.data() + size_t(y) * size_t(width) * 4;
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace lumen::demo
