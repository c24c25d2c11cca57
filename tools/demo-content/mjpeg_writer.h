// Motion-JPEG streams: complete JPEG pictures one after another, through libjpeg-turbo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumen::demo {

class MjpegWriter {
public:
    MjpegWriter();
    ~MjpegWriter();
    MjpegWriter(const MjpegWriter&) = delete;
    MjpegWriter& operator=(const MjpegWriter&) = delete;

    /// Appends one frame of width x height RGBA pixels (alpha is dropped). False with the
    /// reason in Error() when the encoder refuses it.
    bool AddFrame(const std::vector<uint8_t>& rgba, int width, int height, int quality = 82);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    int Frames() const { return frames_; }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::vector<uint8_t> bytes_;
    int frames_ = 0;
    std::string error_;
};

}  // namespace lumen::demo
