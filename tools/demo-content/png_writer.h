// PNG files of the demo pictures through libpng: 8-bit RGBA, fast compression (the generator
// writes a few hundred pictures on every build), no time stamp, so the bytes depend on the
// pixels alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumen::demo {

class PngWriter {
public:
    /// PNG bytes of width x height RGBA pixels, rows from the top; empty on a libpng failure,
    /// with the reason in `error` when given.
    static std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgba, int width, int height,
                                       std::string* error = nullptr);
};

}  // namespace lumen::demo
