// Small helpers of the content tests: a temporary folder, main-queue pumping, WAV and picture
// bytes made on the spot.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/main_thread_queue.h"

namespace lumen::test {

/// A fresh folder under the system's temporary folder, deleted with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Runs the queue until `done` holds or the limit passes; returns whether it held.
bool PumpUntil(MainThreadQueue& queue, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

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
std::vector<uint8_t> ReadFile(const std::filesystem::path& file);

}  // namespace lumen::test
