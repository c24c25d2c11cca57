/*
 * Decodes a byte stream into named pictures and keeps count of those still alive. Next wraps
 * NextInto, giving the decoded image storage of its own.
 */
#include "gameplay/views/video_frame_stream.h"

#include "platform/codec/jpeg_codec.h"
#include "platform/debug_log.h"

namespace lumen {

std::atomic<int32_t> VideoPictureCount::alive_{0};

ImagePtr VideoPictureCount::Make(Image image) {
    ++alive_;
    // The custom deleter lowers the count when the last reference goes, wherever that happens.
    return ImagePtr(new Image(std::move(image)), [](const Image* picture) {
        delete picture;
        --alive_;
    });
}

VideoFrameStream::VideoFrameStream(std::shared_ptr<const std::vector<uint8_t>> mjpegFile, std::string seqName)
    : holder_(std::in_place, std::move(mjpegFile)), seqName_(std::move(seqName)) {}

std::optional<std::string> VideoFrameStream::NextInto(Image& scratch) {
    if (!holder_) return std::nullopt;
    while (auto frame = holder_->NextFrame(position_)) {
        // A frame cut short would show grey where its data ended: it is refused like a broken one.
        if (Status decoded = JpegCodec::DecodeInto(*frame, scratch, JpegDamage::Refuse); !decoded) {
            DebugLog::Warning("Failed to load JPEG frame " + std::to_string(counter_) + ".");
            // The counter stays put, so names have no gaps: if the second of three JPEGs is
            // refused, the good ones are numbered 0 and 1.
            continue;
        }
        std::string name = seqName_ + "_frame_" + std::to_string(counter_);
        ++counter_;
        return name;
    }
    return std::nullopt;
}

std::optional<VideoPicture> VideoFrameStream::Next() {
    Image image;
    std::optional<std::string> name = NextInto(image);
    if (!name) return std::nullopt;
    // The image is moved into the counted picture, so its pixels are not copied.
    return VideoPicture{std::move(*name), VideoPictureCount::Make(std::move(image))};
}

void VideoFrameStream::Rewind() {
    position_ = 0;
    counter_ = 0;
}

}  // namespace lumen
