/*
 * Turns an image into PNG bytes on disk and back through PngCodec, and reduces two images to a few
 * difference figures. SavePng puts its own "screenshot: " prefix on encoder errors, while LoadPng
 * hands the decoder's result on as it is. No state is kept between calls.
 */
#include "platform/ui/screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codec/png_codec.h"

namespace lumen {

Status Screenshot::SavePng(const Image& image, const std::string& path) {
    auto bytes = PngCodec::Encode(image);
    if (!bytes) return Failure{"screenshot: " + bytes.error()};
    // Written beside the target, then renamed, so a reader never sees half a file.
    const std::string temp = path + ".part";
    {
        // The inner block ends before the rename, so the stream has been flushed and closed by
        // then.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Failure{"screenshot: cannot write " + path};
        out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        if (!out) return Failure{"screenshot: cannot write " + path};
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) return Failure{"screenshot: cannot write " + path + ": " + ec.message()};
    return Ok{};
}

Result<Image> Screenshot::LoadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure{"screenshot: cannot read " + path};
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    return PngCodec::Decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

Screenshot::Difference Screenshot::Compare(const Image& a, const Image& b) {
    Difference d;
    d.sameSize = a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size();
    // Both early exits leave the figures at zero, so a caller must look at sameSize before reading
    // them as a match.
    if (!d.sameSize || a.pixels.empty()) return d;
    uint64_t sum = 0, differing = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) {
            const int diff = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
            sum += uint64_t(diff);
            worst = std::max(worst, diff);
        }
        d.maxAbsolute = std::max(d.maxAbsolute, worst);
        // A pixel counts once, by its worst channel: differences of 3, 0, 30 and 0 add 33 to the
        // sum but 1 here.
        differing += worst > 24 ? 1 : 0;
    }
    d.meanAbsolute = double(sum) / double(a.pixels.size());
    d.differingFraction = double(differing) / double(a.pixels.size() / 4);
    return d;
}

}  // namespace lumen
