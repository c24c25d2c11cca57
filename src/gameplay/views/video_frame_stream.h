// The pictures of a motion-JPEG stream, one at a time: each JPEG is cut out of the bytes and
// decoded; a frame the decoder refuses is logged and skipped without being counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/mjpeg_holder.h"
#include "platform/image.h"

namespace lumen {

/// One decoded video frame: "{seqName}_frame_{n}".
struct VideoPicture {
    std::string name;
    ImagePtr image;
};

/// Decoded video pictures alive at this moment, across every stream (what the memory bound of
/// a playing video is about).
class VideoPictureCount {
public:
    static int32_t Alive() { return alive_.load(); }
    /// A picture that counts itself while it lives.
    static ImagePtr Make(Image image);

private:
    static std::atomic<int32_t> alive_;
};

class VideoFrameStream {
public:
    VideoFrameStream() = default;
    VideoFrameStream(std::shared_ptr<const std::vector<uint8_t>> mjpegFile, std::string seqName);

    /// The next good picture, or none once the stream has no further complete frame.
    std::optional<VideoPicture> Next();
    /// The same decoded into `scratch` (its storage reused); the picture's name, or none at the
    /// end. What a decoder does with a frame that finds no room: it must be decoded to know
    /// whether it counts, but need not become a picture of its own.
    std::optional<std::string> NextInto(Image& scratch);
    /// Back to the first frame; the counter starts again at 0.
    void Rewind();

    /// Good frames handed out since the start or the last rewind.
    int32_t frameCounter() const { return counter_; }
    const std::string& seqName() const { return seqName_; }

private:
    std::optional<MJPEGHolder> holder_;
    std::string seqName_;
    size_t position_ = 0;
    int32_t counter_ = 0;
};

}  // namespace lumen
