// Small helpers of the content tests: WAV and picture bytes made on the spot (and the shared
// temporary folder and main-queue pumping under their usual names).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "loopback.h"
#include "platform/image.h"
#include "platform/main_thread_queue.h"
#include "test_files.h"

namespace lumen::test {

using testing::PumpUntil;
using testing::TempFolder;

struct WavSpec {
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::vector<int32_t> samples;      // raw sample values at that depth
    uint32_t fmtExtra = 0;             // extra bytes in the format chunk
    std::vector<std::string> before;   // ids of small chunks put before "fmt "
    std::vector<std::string> between;  // ids of small chunks between "fmt " and "data"
    bool withData = true;
};
std::vector<uint8_t> MakeWav(const WavSpec& shape);

/// A picture whose pixel (x, y) is (x*40, y*40, x+y, 255 - x) (or that colour everywhere).
Image MakePicture(int width, int height);
Image SolidPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b);
std::string AsString(const std::vector<uint8_t>& bytes);

}  // namespace lumen::test
