/*
 * Builds the content tests' input in memory, so they need no sample files. MakeWav writes a WAV
 * chunk by chunk in file order, using the little-endian Put helpers, and WavSpec can add, move or
 * leave out parts to make odd layouts. The picture functions fill RGBA pixels row by row, four
 * bytes each.
 */
#include "test_support.h"

#include <fstream>
#include <random>

namespace lumen::test {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low half first: 0x11223344 is written as 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const std::string& tag) { out.insert(out.end(), tag.begin(), tag.end()); }
void PutChunk(std::vector<uint8_t>& out, const std::string& id) {
    PutTag(out, id);
    Put32(out, 4);
    PutTag(out, "abcd");
}

}  // namespace

std::vector<uint8_t> MakeWav(const WavSpec& shape) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);  // not read
    PutTag(out, "WAVE");
    for (const auto& id : shape.before) PutChunk(out, id);
    PutTag(out, "fmt ");
    Put32(out, 16 + shape.fmtExtra);
    // Format tag 3 is IEEE float and 1 is integer PCM.
    Put16(out, shape.bits == 32 ? 3 : 1);
    Put16(out, shape.channels);
    Put32(out, shape.rate);
    // Bytes per second; the defaults give 44100 * 1 * 16 / 8 = 88200.
    Put32(out, shape.rate * shape.channels * shape.bits / 8);
    Put16(out, shape.channels * shape.bits / 8);
    Put16(out, shape.bits);
    for (uint32_t i = 0; i < shape.fmtExtra; ++i) out.push_back(0xEE);
    for (const auto& id : shape.between) PutChunk(out, id);
    // Samples in the spec are ignored in this case.
    if (!shape.withData) return out;
    PutTag(out, "data");
    const uint32_t bytesPer = shape.bits / 8;
    Put32(out, uint32_t(shape.samples.size()) * bytesPer);
    for (int32_t s : shape.samples) {
        // Going through uint32_t keeps the two's complement bits: -0x400000 at 24 bits becomes 00
        // 00 C0.
        for (uint32_t b = 0; b < bytesPer; ++b) out.push_back(uint8_t(uint32_t(s) >> (8 * b)));
    }
    return out;
}

Image MakePicture(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
            // Wraps beyond 255, so x = 7 gives 280 - 256 = 24.
            p[0] = uint8_t(x * 40);
            p[1] = uint8_t(y * 40);
            p[2] = uint8_t(x + y);
            p[3] = uint8_t(255 - x);
        }
    }
    return image;
}

Image SolidPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = 255;
    }
    return image;
}

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace lumen::test
